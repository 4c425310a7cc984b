#pragma once

#include <string>
#include <string_view>

namespace loomwright::testing {

// A status table of 4,108 packages with eight badges each, every badge an image whose
// reference has a long address and title: 727 KB that the library renders within its limits
// as 32,864 images, though the copies of the references outgrow the text many times over.
inline std::string badgesInStatusTable() {
    const std::string_view badges[] = {"passing", "failing", "unknown", "beta"};
    std::string table = "| package |";
    for (int cell = 0; cell < 8; ++cell) table += " status |";
    table += "\n|";
    for (int cell = 0; cell < 9; ++cell) table += " --- |";
    table += "\n";
    for (int row = 0; row < 4108; ++row) {
        table += "| pkg-" + std::to_string(row) + " |";
        for (int cell = 0; cell < 8; ++cell) {
            const std::string badge(badges[(row * 8 + cell) % 4]);
            table += " ![" + badge + "][" + badge + "] |";
        }
        table += "\n";
    }
    table += "\n";
    for (const std::string_view badge : badges) {
        table += "[" + std::string(badge) + "]: https://img.example.com/" + std::string(badge) + "/" +
                 std::string(110 - 30 - badge.size(), 'b') + " \"" + std::string(80, 't') + "\"\n";
    }
    return table;
}

}  // namespace loomwright::testing
