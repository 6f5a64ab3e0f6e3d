#ifndef VZ_MSG_MAINWINDOW_H
#define VZ_MSG_MAINWINDOW_H

// kzmsgui's main window. Here only the display toggles that the trace model
// and the channels read without knowing the window.
class MainWindow
{
public:
    // The entries of global, in their fixed order.
    enum Toggle {
        AutoScroll = 0,
        TraceRelTime = 1,
        HungarianNotation = 2,
        TraceRaw = 3,
        TraceMessage = 4,
        TraceLut = 5,
        HideDup = 6,
        LinkChannels = 7,
        Pause = 8,
        ToggleCount = 9
    };

    // The toggles' states as the window's actions show them; all false until
    // the window copies its actions in. Read on the GUI thread only.
    static bool global[ToggleCount];
};

#endif
