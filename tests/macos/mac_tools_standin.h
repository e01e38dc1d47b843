#pragma once

namespace MacToolsStandIn {

// Below a test's HOME: while this file exists, the stand-in osascript answers every Apple event
// as a Mac does where the user has not allowed Tavrolin to control WorkBuddy.
inline constexpr char automationDeniedMarker[] = "mac-tools-standin/automation-denied";

} // namespace MacToolsStandIn
