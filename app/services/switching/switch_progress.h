#pragma once

#include <functional>

// The stages of a switch that take long enough for a user to wait on them.
enum class SwitchStage {
    quittingWorkBuddy,
    savingLeavingAccount,
    handingOverSessions,
    startingWorkBuddy,
    waitingForWorkBuddy
};

// Told each stage as it begins; may be empty.
using SwitchProgress = std::function<void(SwitchStage)>;
