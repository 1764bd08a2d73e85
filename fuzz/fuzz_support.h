#pragma once

#include "support/messages.h"

#include <QString>

namespace vistrelo::fuzz {

// The one application object of a fuzz run, on the offscreen platform. Call once from
// LLVMFuzzerInitialize; it lives until the process ends.
void startApplication(const char* programName);

// A temporary folder for the run, removed when the process ends normally.
QString scratchFolder();

// Makes the scratch folder the working folder while it lives, so files the code under test
// writes by relative name stay out of the way. Corpus paths and libFuzzer's own files
// stay relative to the folder the run was started in.
class InScratchFolder {
public:
    InScratchFolder();
    ~InScratchFolder();
    InScratchFolder(const InScratchFolder&) = delete;
    InScratchFolder& operator=(const InScratchFolder&) = delete;

private:
    QString previous_;
};

// Message boxes are counted instead of shown: a modal loop would stall the run.
class MessageCounter final : public MessageBoxes {
public:
    void show(const Message&) override { ++shown; }
    int shown = 0;
};

// Installs the counter (once) and returns it.
MessageCounter& messages();

// A broken invariant: prints `what` and aborts, so libFuzzer keeps the input as a crash.
[[noreturn]] void fail(const char* what, const QString& detail = QString());

}  // namespace vistrelo::fuzz

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::vistrelo::fuzz::fail(#condition);                                                    \
    } while (false)
