#ifndef VZ_TEST_FUZZ_APP_H
#define VZ_TEST_FUZZ_APP_H

// The application object that a fuzz target's fonts, pixmaps or widgets
// need, started once, headless, from LLVMFuzzerInitialize. It lives until the
// program ends, as the fuzzer calls the target to the last input.
//
//   extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
//   {
//       FuzzApp::startOffscreen<QApplication>(argc, argv);
//       ...
//   }
//
// Targets that need nothing else use VZ_FUZZ_OFFSCREEN_APP(QGuiApplication).

#include <QByteArray>
#include <QtGlobal>

namespace FuzzApp {

template <class App>
App *startOffscreen(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static App app(*argc, *argv);
    return &app;
}

} // namespace FuzzApp

#define VZ_FUZZ_OFFSCREEN_APP(App)                                   \
    extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)     \
    {                                                                \
        FuzzApp::startOffscreen<App>(argc, argv);                    \
        return 0;                                                    \
    }

#endif
