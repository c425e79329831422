#pragma once
// Precompiled for the REST client, platform layer and stores.
#include <QCoroTask>
#include <QtCore>
#include <QtNetwork>
