// The real door kit over a scripted line, for door tests: keys are typed up front, the
// bytes sent are what a terminal would get, and the end of the keys is a carrier loss.
// It also notes where each ClearScreen began, so a test can look at every screen.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_kit.hpp"

namespace mx::test {

class TestKit final : public kit::DoorKit {
    // First, so they exist before output refers to the line.
    ScriptedKit kit_;

  public:
    explicit TestKit(std::string caller = "Jo Smith", int graphics = 1,
                     kit::Charset charset = kit::Charset::kCp437)
        : kit_(MakeTestKit(std::move(caller), graphics, {}, charset)),
          output(kit_.line->output()) {}

    void Type(std::string_view keys) { kit_.line->Push(keys); }
    long ticks() const { return kit_.clock->TicksSlept(); }

    const std::string& output;        // everything sent to the caller
    std::vector<std::size_t> clears;  // where in output each ClearScreen began
    std::vector<std::string> status;  // status-line labels set
    bool exited = false;              // ExitDoor was called

    std::string CallerName() const override { return kit_->CallerName(); }
    int GraphicsMode() const override { return kit_->GraphicsMode(); }
    void SendText(std::string_view text) override { kit_->SendText(text); }
    void SendLine(std::string_view text) override { kit_->SendLine(text); }
    void ClearScreen() override {
        clears.push_back(output.size());
        kit_->ClearScreen();
    }
    void SetColour(int foreground, int background) override {
        kit_->SetColour(foreground, background);
    }
    void MoveCursor(int row, int column) override { kit_->MoveCursor(row, column); }
    std::string CentreText(std::string_view text) override { return kit_->CentreText(text); }
    std::string PollKey() override { return kit_->PollKey(); }
    std::string WaitKey() override { return kit_->WaitKey(); }
    bool CarrierLost() override { return kit_->CarrierLost(); }
    std::string InputField(std::string_view prompt, int foreground, int background,
                           int width) override {
        return kit_->InputField(prompt, foreground, background, width);
    }
    [[noreturn]] void ExitDoor() override {
        exited = true;
        kit_->ExitDoor();
    }
    void SetStatusLabel(int slot, std::string_view text) override {
        status.emplace_back(text);
        kit_->SetStatusLabel(slot, text);
    }
    void WatchCarrier(bool on) override { kit_->WatchCarrier(on); }
    void DelayTicks(long ticks) override { kit_->DelayTicks(ticks); }
    bool FileExists(const std::string& name) override { return kit_->FileExists(name); }
    void ShowLocalCursor(bool on) override { kit_->ShowLocalCursor(on); }
};

}  // namespace mx::test
