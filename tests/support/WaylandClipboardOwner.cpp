// Another application that copies on Wayland, for tests: takes the clipboard through the
// compositor's wlroots data-control protocol with the types and data it is given, and
// serves them until its selection is replaced. Unlike wl-copy it can offer several types
// (a password manager's hint beside the text), a text of any size, or never write at all.
//
//   zeraz_test_wayland_owner [--offer TYPE DATA]... [--size BYTES] [--stall]
//
// --size offers text/plain;charset=utf-8 of BYTES bytes: a repeating pattern that ends in
// "END". --stall accepts every request and never writes (keeps the pipes open). Prints
// "ready" once the compositor has made it the clipboard's owner, "cancelled" at the end.
#include "wlr-data-control-unstable-v1-client.h"

#include <wayland-client.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

struct Owner {
    std::vector<std::pair<std::string, std::string>> offers;
    bool stall = false;
    bool cancelled = false;
    std::vector<int> heldPipes;
    wl_seat* seat = nullptr;
    zwlr_data_control_manager_v1* manager = nullptr;
};

void handleGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                  uint32_t /*version*/) {
    auto* owner = static_cast<Owner*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && owner->seat == nullptr) {
        owner->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
        owner->manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    }
}

void handleGlobalRemove(void*, wl_registry*, uint32_t) {}

void handleSend(void* data, zwlr_data_control_source_v1*, const char* mimeType, int32_t fd) {
    auto* owner = static_cast<Owner*>(data);
    if (owner->stall) {
        owner->heldPipes.push_back(fd);
        return;
    }
    for (const auto& [type, bytes] : owner->offers) {
        if (type == mimeType) {
            size_t written = 0;
            while (written < bytes.size()) {
                const ssize_t done = ::write(fd, bytes.data() + written, bytes.size() - written);
                if (done <= 0) {
                    break;
                }
                written += static_cast<size_t>(done);
            }
            break;
        }
    }
    ::close(fd);
}

void handleCancelled(void* data, zwlr_data_control_source_v1*) {
    static_cast<Owner*>(data)->cancelled = true;
}

std::string pattern(size_t size) {
    std::string text;
    text.reserve(size);
    const std::string end = "END";
    while (text.size() + end.size() < size) {
        text.push_back(static_cast<char>('a' + text.size() % 26));
    }
    text += end.substr(0, size - text.size());
    return text;
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    Owner owner;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--stall") {
            owner.stall = true;
        } else if (argument == "--size" && i + 1 < argc) {
            owner.offers.emplace_back("text/plain;charset=utf-8",
                                      pattern(std::strtoull(argv[++i], nullptr, 10)));
        } else if (argument == "--offer" && i + 2 < argc) {
            owner.offers.emplace_back(argv[i + 1], argv[i + 2]);
            i += 2;
        } else {
            std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
            return 2;
        }
    }

    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    static const wl_registry_listener registryListener = {handleGlobal, handleGlobalRemove};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &owner);
    wl_display_roundtrip(display);
    if (owner.seat == nullptr || owner.manager == nullptr) {
        std::fprintf(stderr, "the compositor offers no seat or no wlroots data-control manager\n");
        return 1;
    }

    static const zwlr_data_control_source_v1_listener sourceListener = {handleSend, handleCancelled};
    zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(owner.manager);
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, &owner);
    for (const auto& [type, bytes] : owner.offers) {
        zwlr_data_control_source_v1_offer(source, type.c_str());
    }
    zwlr_data_control_device_v1* device =
        zwlr_data_control_manager_v1_get_data_device(owner.manager, owner.seat);
    zwlr_data_control_device_v1_set_selection(device, source);
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);

    while (!owner.cancelled && wl_display_dispatch(display) >= 0) {
    }
    std::printf("cancelled\n");
    std::fflush(stdout);
    for (const int fd : owner.heldPipes) {
        ::close(fd);
    }
    zwlr_data_control_source_v1_destroy(source);
    zwlr_data_control_device_v1_destroy(device);
    wl_display_disconnect(display);
    return 0;
}
