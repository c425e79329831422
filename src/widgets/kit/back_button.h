#pragma once
// The back arrow of screens opened on top of another (the accounting screens over the
// accounting home, the staff forms over the staff list): the frame's menu button becomes
// "رجوع", since these screens have no side menu.
#include <functional>

class QWidget;
class ScreenFrame;

namespace BackButton {

enum class Escape {
    Ignored, // Escape is left to the screen
    GoesBack // Escape that nothing inside the screen took runs `back` too
};

// Turns the frame's menu button into the back arrow that runs `back`.
void replaceMenuButton(ScreenFrame *frame, std::function<void()> back, Escape escape = Escape::Ignored);

// Turns the frame's menu button into the back arrow that closes its screen (closeScreen),
// and lets Escape do the same.
void closesScreen(ScreenFrame *frame);
// Takes `screen` off its screen stack when it is the top one; nothing otherwise (it is
// already covered or gone).
void closeScreen(QWidget *screen);

} // namespace BackButton
