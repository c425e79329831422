#pragma once
#include <QSignalSpy>
#include <QTest>
#include <QtCore>
#include <QtGui>
#include <QtNetwork>
#include <QtWidgets>

#include "support/event_waits.h"
