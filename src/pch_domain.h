#pragma once
// Precompiled for the records, rules and item models.
#include <QtCore>
