// hold-project-lock FOLDER
// Claims a project folder the way a window does, writes "held" (or the refusal's text) on
// its standard output, and keeps the claim until its standard input closes or it is
// killed: the other process of the tests of the project lock.

#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "core/project/ProjectLock.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: hold-project-lock FOLDER\n";
        return 2;
    }
    std::optional<loomwright::ProjectLock> lock;
    try {
        lock.emplace(argv[1]);
    } catch (const std::exception& refusal) {
        std::cout << refusal.what() << std::endl;
        return 1;
    }
    std::cout << "held" << std::endl;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    return 0;
}
