#pragma once

#include <string>

// The kelview commands (one file each) and what they share.
int kelviewRender(int argc, char** argv);  // RenderCommand.cpp
int kelviewLint(int argc, char** argv);    // LintCommand.cpp
int kelviewReplay(int argc, char** argv);  // ReplayCommand.cpp

// A path made absolute and normal ("--resources" folders, layout files); the path as given when that fails.
std::string absolutePath(const std::string& path);
