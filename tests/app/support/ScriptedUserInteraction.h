#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/model/UserInteraction.h"

namespace loomwright::testing {

// Answers alerts and panels from queues the test fills, and keeps every request, so that
// a test can assert exact texts and button order. An alert with no scripted answer is
// closed without a button; a panel with none is cancelled.
class ScriptedUserInteraction : public UserInteraction {
public:
    std::deque<AlertResponse> alertAnswers;
    std::deque<std::vector<std::filesystem::path>> openPanelAnswers;
    std::deque<std::optional<std::filesystem::path>> savePanelAnswers;

    std::vector<AlertRequest> alerts;
    std::vector<OpenPanelRequest> openPanels;
    std::vector<SavePanelRequest> savePanels;

    AlertResponse runAlert(const AlertRequest& request) override {
        alerts.push_back(request);
        if (alertAnswers.empty()) return {};
        AlertResponse answer = alertAnswers.front();
        alertAnswers.pop_front();
        return answer;
    }

    std::vector<std::filesystem::path> runOpenPanel(const OpenPanelRequest& request) override {
        openPanels.push_back(request);
        if (openPanelAnswers.empty()) return {};
        std::vector<std::filesystem::path> answer = openPanelAnswers.front();
        openPanelAnswers.pop_front();
        return answer;
    }

    std::optional<std::filesystem::path> runSavePanel(const SavePanelRequest& request) override {
        savePanels.push_back(request);
        if (savePanelAnswers.empty()) return std::nullopt;
        std::optional<std::filesystem::path> answer = savePanelAnswers.front();
        savePanelAnswers.pop_front();
        return answer;
    }
};

}  // namespace loomwright::testing
