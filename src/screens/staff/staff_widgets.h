#pragma once
// Pieces the staff screens share: the back arrow of the screens opened on top of the staff
// list, and the day box of their date fields.
#include <QDate>
#include <QString>
#include <functional>

class QDateEdit;
class QWidget;
class ScreenFrame;

namespace StaffWidgets {

// The frame's menu button becomes a back arrow "رجوع" that runs `back`; these screens have
// no side menu.
void useBackButton(ScreenFrame *frame, std::function<void()> back);


} // namespace StaffWidgets
