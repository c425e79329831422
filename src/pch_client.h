#pragma once
// Precompiled for the REST client, platform layer and stores.
#include <QtCore>
#include <QtNetwork>
#include <QCoroTask>
