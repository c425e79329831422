#pragma once
// Precompiled for the documents and spreadsheets.
#include <QtCore>
#include <QtGui>
