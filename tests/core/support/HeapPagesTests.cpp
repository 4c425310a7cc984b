#include "support/HeapPages.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace loomwright {
namespace {

TEST(HeapPagesTests, AddsTheHugePageSettingUnlessTheTunablesNameIt) {
    const struct {
        std::optional<std::string_view> current;
        std::optional<std::string> expected;
    } rows[] = {
        {std::nullopt, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.check=3", "glibc.malloc.check=3:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", std::nullopt},  // a person's own choice stands
        {"glibc.malloc.check=3:glibc.malloc.hugetlb=2", std::nullopt},
        {"glibc.malloc.hugetlbx=1", "glibc.malloc.hugetlbx=1:glibc.malloc.hugetlb=1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.current.value_or("(unset)")));
        EXPECT_EQ(HeapPages::tunablesWithHugePages(row.current), row.expected);
    }
}

bool systemGivesHugePagesOnRequest() {
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    return std::getline(setting, modes) && modes.find("[madvise]") != std::string::npos;
}

// Runs the probe with exactly `environment` and returns what it printed.
std::string probe(const std::vector<std::string>& environment) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        std::vector<char*> variables;
        for (const std::string& variable : environment) variables.push_back(const_cast<char*>(variable.c_str()));
        variables.push_back(nullptr);
        char* const arguments[] = {const_cast<char*>("heap-pages-probe"), const_cast<char*>("one two"),
                                   const_cast<char*>(""), nullptr};
        ::execve(LOOMWRIGHT_HEAP_PAGES_PROBE, arguments, variables.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t count; (count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, count);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) output += "exit status " + std::to_string(status) + "\n";
    return output;
}

TEST(HeapPagesTests, RestartsWithHugePagesAndGivesTheProgramItsOwnEnvironment) {
    if (!systemGivesHugePagesOnRequest())
        GTEST_SKIP() << "this system gives transparent huge pages to every process or to none";
    const std::string arguments = "argument one two\nargument \n";
    const struct {
        std::vector<std::string> environment;
        std::string expected;
    } rows[] = {
        {{"HOME=/nowhere"}, arguments + "GLIBC_TUNABLES unset\nLOOMWRIGHT_HEAP_RESTART unset\nhuge pages yes\n"},
        {{"GLIBC_TUNABLES=glibc.malloc.check=0"},
         arguments + "GLIBC_TUNABLES=glibc.malloc.check=0\nLOOMWRIGHT_HEAP_RESTART unset\nhuge pages yes\n"},
        // Turned off by the person: no restart, and no huge pages.
        {{"GLIBC_TUNABLES=glibc.malloc.hugetlb=0"},
         arguments + "GLIBC_TUNABLES=glibc.malloc.hugetlb=0\nLOOMWRIGHT_HEAP_RESTART unset\nhuge pages no\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.environment.front());
        EXPECT_EQ(probe(row.environment), row.expected);
    }
}

}  // namespace
}  // namespace loomwright
