#pragma once

// The engine's process-wide cancel request. A host asks for a cancel from any
// thread; long operations test it at their entry and stop with status -6.
namespace engine {

// Always 1.
int OcrRequestCancel();
// 1 when a cancel was requested (and clears the request), else 0.
int OcrTestCancel();

}  // namespace engine
