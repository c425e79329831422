#pragma once
// Workbooks are read off the interface thread: a large file is unzipped and parsed while the
// window stays live and the progress card over it turns.
#include <QCoroTask>

#include <functional>

namespace Xlsx {

// Runs `work` on a pool thread and resumes the awaiting coroutine on its own thread once
// `work` has returned, rethrowing what it threw. `work` must touch no object of the awaiting
// thread (widgets, stores): it reads the file into values the caller then uses.
QCoro::Task<void> inBackground(std::function<void()> work);

} // namespace Xlsx
