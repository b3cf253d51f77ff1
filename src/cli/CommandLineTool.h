#pragma once

#include "cli/CommandLine.h"

#include <QStringList>

#include <optional>

// The part of `zeraz` that runs before (and instead of) the tray application: help, version,
// usage errors and the commands for a running zeraz. None of them needs a display.
namespace CommandLineTool {

QStringList arguments(int argc, char** argv);

// Carries out `request` unless it starts the tray application; returns the exit status, or
// nothing when the application is to start (with `request.showPopupAtStart` when a show or
// toggle found no running zeraz). A show or toggle that has to start zeraz replaces this
// process with the application, so the caller's process is the application's.
std::optional<int> run(int argc, char** argv, const CommandLineRequest& request);

// A second launch while zeraz runs: shows the popup of the running one. False when it did not answer.
bool showRunningApplication();

} // namespace CommandLineTool
