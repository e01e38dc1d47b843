#pragma once

class QElapsedTimer;
class QQuickWindow;

// Development aid for the start-up benchmark: prints on standard error, counted from the
// program's start, when the window showed its first frame ("first frame after N ms") and its
// first frame with a saved account's card on it ("accounts on screen after N ms").
void reportStartFrames(QQuickWindow &window, const QElapsedTimer &sinceStart);
