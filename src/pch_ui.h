#pragma once
// Precompiled for the shell, widgets and screens.
#include <QtCore>
#include <QtGui>
#include <QtWidgets>
#include <QCoroTask>
