// A tiny door over the real kit, for the tests that run a program on a real line: it
// greets the caller, echoes each key as [key], ends on "q" through the kit, reads a
// field on "f", crashes on "!", and exits 7 when it sees the carrier gone. It waits for
// keys in the kit's one wait, so a hang-up must wake it.
#include <csignal>
#include <iostream>

#include "door/kit/kit.hpp"

int main(int argc, char** argv) {
    std::unique_ptr<mx::kit::Kit> k;
    try {
        k = mx::kit::StartKit(argc, argv, {"KITPROBE", "0.1", "MXKIT.LOG"});
    } catch (const mx::kit::KitError& e) {
        (e.status() == 0 ? std::cout : std::cerr) << e.what() << "\n";
        return e.status();
    }
    try {
        k->WatchCarrier(true);
        k->SetColour(14, 1);
        k->SendLine("caller=" + k->CallerName() + " graphics=" + std::to_string(k->GraphicsMode()));
        for (;;) {
            const std::string key = k->WaitKey();  // as the door waits: asleep until a key
            if (k->CarrierLost()) {
                k->Restore();
                return 7;
            }
            if (key.empty()) continue;
            if (key == "q") k->ExitDoor();
            if (key == "!") raise(SIGSEGV);  // a crash
            if (key == "f") {
                k->SendLine("field=" + k->InputField("? ", 15, 0, 10));
                continue;
            }
            k->SendText("[" + key + "]");
        }
    } catch (const mx::kit::DoorExit& e) {
        k->Restore();
        return e.status;
    }
}
