/*
 * Draws a console across the top of the screen with Dear ImGui and keeps its text and input state
 * between frames. Draw shows the scrollback and, on Enter, only adds the line to queued_.
 * RunQueued later hands each queued line to Submit, which runs it through the Console and pushes
 * the command and its answer onto the scrollback. A typed line therefore has no effect until
 * RunQueued is called.
 */
#include "app/console_overlay.h"

#include <algorithm>
#include <cstring>

#include "platform/services/render/ui_draw.h"

namespace app {

namespace {

// The toggle key types a back-quote too; it never belongs in a command.
int DropBackquote(ImGuiInputTextCallbackData* data) { return data->EventChar == '`' ? 1 : 0; }

struct HistoryWalk {
    std::vector<std::string>* history;
    int* pos;
};

// Serves both callback events that InputText is asked for. Position -1 means no history entry is
// shown. With three entries, Up goes to 2, 1, 0 and stays at 0; Down from 0 goes to 1, 2, then -1,
// which leaves the line empty.
int WalkHistory(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) return DropBackquote(data);
    auto* walk = static_cast<HistoryWalk*>(data->UserData);
    if (data->EventFlag != ImGuiInputTextFlags_CallbackHistory || walk->history->empty()) return 0;
    const int n = static_cast<int>(walk->history->size());
    int& pos = *walk->pos;
    if (data->EventKey == ImGuiKey_UpArrow) pos = pos < 0 ? n - 1 : std::max(0, pos - 1);
    else if (data->EventKey == ImGuiKey_DownArrow) pos = pos < 0 ? -1 : (pos + 1 >= n ? -1 : pos + 1);
    data->DeleteChars(0, data->BufTextLen);
    if (pos >= 0) data->InsertChars(0, (*walk->history)[static_cast<size_t>(pos)].c_str());
    return 0;
}

}  // namespace

void ConsoleOverlay::SetOpen(bool open) {
    open_ = open;
    if (open_) {
        focusInput_ = true;
        scrollToEnd_ = true;
    }
}

void ConsoleOverlay::Push(Entry e) {
    scrollback_.push_back(std::move(e));
    while (scrollback_.size() > kMaxScrollback) scrollback_.pop_front();
    scrollToEnd_ = true;
}

Json ConsoleOverlay::Submit(const std::string& line) {
    Push({"> " + line, true, true});
    Json answer = console_.Execute(line);
    if (!answer.is_null()) {
        // Invalid UTF-8 is replaced here, since the default handler would throw. Only the shown
        // text is cut; the caller gets the whole answer.
        std::string text = answer.dump(-1, ' ', false, Json::error_handler_t::replace);
        if (text.size() > kMaxShownAnswer) text = text.substr(0, kMaxShownAnswer) + " ...";
        Push({std::move(text), false, answer.value("ok", false)});
    }
    return answer;
}

void ConsoleOverlay::RunQueued() {
    std::vector<std::string> lines;
    // Emptying the queue before the first command runs means that a line runs once, and one queued
    // meanwhile waits for the next call.
    lines.swap(queued_);
    for (const std::string& line : lines) Submit(line);
}

void ConsoleOverlay::Draw(float screenWidth, float screenHeight) {
    if (!open_) return;
    const float h = std::max(160.0f, screenHeight * 0.45f);
    ImGui::SetNextWindowPos({0, 0}, ImGuiCond_Always);
    ImGui::SetNextWindowSize({screenWidth, h}, ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.85f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::Begin("Console  ( ` closes )", nullptr, flags)) {
        const float inputH = ImGui::GetFrameHeightWithSpacing();
        ImGui::BeginChild("scrollback", {0, -inputH}, false, ImGuiWindowFlags_HorizontalScrollbar);
        for (const Entry& e : scrollback_) {
            const ImVec4 col = e.isCommand ? ImVec4{0.75f, 0.85f, 1, 1}
                               : e.ok      ? ImVec4{0.85f, 0.85f, 0.85f, 1}
                                           : ImVec4{1, 0.55f, 0.5f, 1};
            ImGui::PushStyleColor(ImGuiCol_Text, col);
            ImGui::TextWrapped("%s", e.text.c_str());
            ImGui::PopStyleColor();
        }
        // This comes after the last entry, so 1.0 puts the end of the text at the bottom of the
        // view. Clearing the flag lets the user scroll back until something new is pushed.
        if (scrollToEnd_) {
            ImGui::SetScrollHereY(1.0f);
            scrollToEnd_ = false;
        }
        ImGui::EndChild();

        HistoryWalk walk{&history_, &historyPos_};
        ImGui::PushItemWidth(-1);
        if (focusInput_) {
            // Focus goes to the next widget, so this must stay just before InputText.
            ImGui::SetKeyboardFocusHere();
            focusInput_ = false;
        }
        const ImGuiInputTextFlags inputFlags = ImGuiInputTextFlags_EnterReturnsTrue |
                                               ImGuiInputTextFlags_CallbackCharFilter |
                                               ImGuiInputTextFlags_CallbackHistory;
        if (ImGui::InputText("##line", input_.data(), input_.size(), inputFlags, WalkHistory, &walk)) {
            std::string line(input_.data());
            if (!line.empty()) {
                queued_.push_back(line);
                if (history_.empty() || history_.back() != line) history_.push_back(line);
            }
            historyPos_ = -1;
            input_.fill('\0');
            focusInput_ = true;
        }
        ImGui::PopItemWidth();
    }
    // ImGui requires End even when Begin returned false.
    ImGui::End();
}

}  // namespace app
