#pragma once

// What a switch does with the signed-in account when it is not a saved one: its login state
// would be lost, so the caller says whether to keep it.
enum class UnsavedLeaving {
    refuse,  // the switch is an Err and nothing changes
    save,    // it is saved as an account first, like any leaving one
    discard, // its auth document and snapshot go to the vault, its login state does not
};
