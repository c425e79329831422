#pragma once
// Precompiled for every client translation unit: the Qt headers nearly all of them use.
#include <QtCore>
#include <QtGui>
#include <QtWidgets>
#include <QtNetwork>
