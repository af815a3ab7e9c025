// "quillbuild new NAME": a new setup project that builds and runs as it stands,
// the first step of a vendor's own setup. It holds the setup source (with fresh
// product and revision codes), a support folder with the licence and readme that
// the wizard shows, and a data folder with a sample file of the product.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qm::builder {

// A random GUID (version 4) in registry form, upper case.
std::string NewGuid();

// The files of a new project whose title is title, as paths relative to the
// project folder with their contents.
std::vector<std::pair<std::string, std::string>> NewProjectFiles(const std::string& title);

// Writes a new project into folder, which must not exist or be empty; its title is
// the folder's name. Nothing is left behind when writing fails. Returns the files
// written, relative to folder. Throws a BuildError.
std::vector<std::string> WriteNewProject(const std::filesystem::path& folder);

}  // namespace qm::builder
