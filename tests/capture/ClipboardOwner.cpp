// A foreign selection owner for tests and benchmarks, on raw xcb so that it can misbehave
// in the ways real programs do. Takes the selection, prints "ready" and serves requests
// until it loses the selection or is killed.
//   --selection clipboard|primary    which selection to own (default: clipboard)
//   --text TEXT | --text-file PATH   plain text (UTF-8)
//   --rtf RTF                        text/rtf
//   --hint TYPE                      password-manager hint TYPE = "secret"
//   --wm-class INSTANCE[,CLASS]      WM_CLASS of the owner window (CLASS defaults to INSTANCE)
//   --class-window INSTANCE[,CLASS]  WM_CLASS on another (unmapped) window of the same
//                                    program instead, as toolkits that own selections
//                                    through a window of their own do
//   --hang                           own the selection but never answer a request
//   --targets-only                   answer the list of targets, never the data
//   --incr                           send the data incrementally (INCR) in small chunks
//   --stall-incr                     start an incremental transfer, send one chunk, then stall
//   --stdin                          read commands from standard input, one a line:
//                                    "text T" serves T from now on without taking the
//                                    selection again; "own" takes it again; "quit" ends
#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr size_t kChunk = 4096;
// Larger answers go incrementally even without --incr, as toolkits do.
constexpr size_t kIncrThreshold = 64 * 1024;

struct Options {
    std::string selection = "CLIPBOARD";
    bool hasText = false;
    std::string text;
    bool hasRtf = false;
    std::string rtf;
    std::string hint;
    std::string wmInstance;
    std::string wmClass;
    bool classOnOtherWindow = false;
    bool hang = false;
    bool targetsOnly = false;
    bool incr = false;
    bool stallIncr = false;
    bool commands = false;
};

// One incremental transfer in progress, keyed by the requestor window.
struct Transfer {
    xcb_atom_t property;
    xcb_atom_t type;
    std::string data;
    size_t offset = 0;
    bool finished = false;
};

class Owner {
public:
    Owner(xcb_connection_t* c, Options options) : m_c(c), m_options(std::move(options)) {}

    bool start() {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        if (!m_options.wmInstance.empty()) {
            xcb_window_t classWindow = m_window;
            if (m_options.classOnOtherWindow) {
                classWindow = xcb_generate_id(m_c);
                xcb_create_window(m_c, XCB_COPY_FROM_PARENT, classWindow, screen->root, 0, 0, 1, 1, 0,
                                  XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
            }
            std::string value = m_options.wmInstance;
            value.push_back('\0');
            value += m_options.wmClass.empty() ? m_options.wmInstance : m_options.wmClass;
            value.push_back('\0');
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, classWindow, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                                8, static_cast<uint32_t>(value.size()), value.data());
        }
        m_selection = atom(m_options.selection);
        return own();
    }

    bool own() {
        xcb_set_selection_owner(m_c, m_window, m_selection, XCB_CURRENT_TIME);
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_selection), nullptr);
        const bool owns = reply != nullptr && reply->owner == m_window;
        std::free(reply);
        return owns;
    }

    void setText(std::string text) {
        m_options.hasText = true;
        m_options.text = std::move(text);
    }

    // False once the selection was lost: the owner's work is done.
    bool handle(xcb_generic_event_t* event) {
        switch (event->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST:
            if (!m_options.hang) {
                answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
            }
            return true;
        case XCB_SELECTION_CLEAR:
            return false;
        case XCB_PROPERTY_NOTIFY:
            continueTransfer(*reinterpret_cast<xcb_property_notify_event_t*>(event));
            return true;
        default:
            return true;
        }
    }

private:
    xcb_atom_t atom(const std::string& name) {
        const auto found = m_atoms.find(name);
        if (found != m_atoms.end()) {
            return found->second;
        }
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
        xcb_atom_t value = XCB_ATOM_NONE;
        if (reply != nullptr) {
            value = reply->atom;
        }
        std::free(reply);
        m_atoms.emplace(name, value);
        return value;
    }

    std::vector<xcb_atom_t> targets() {
        std::vector<xcb_atom_t> list{atom("TARGETS")};
        if (m_options.hasText) {
            for (const char* name :
                 {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "TEXT"}) {
                list.push_back(atom(name));
            }
        }
        if (m_options.hasRtf) {
            list.push_back(atom("text/rtf"));
        }
        if (!m_options.hint.empty()) {
            list.push_back(atom(m_options.hint));
        }
        return list;
    }

    // The data for a target and the type to send it as; false when it is not offered.
    bool dataFor(xcb_atom_t target, std::string& data, xcb_atom_t& type) {
        if (m_options.hasText && target == atom("STRING")) {
            data = m_options.text; // tests only send ASCII as STRING
            type = XCB_ATOM_STRING;
            return true;
        }
        if (m_options.hasText &&
            (target == atom("UTF8_STRING") || target == atom("TEXT") ||
             target == atom("text/plain;charset=utf-8") || target == atom("text/plain"))) {
            data = m_options.text;
            type = target == atom("TEXT") ? atom("UTF8_STRING") : target;
            return true;
        }
        if (m_options.hasRtf && target == atom("text/rtf")) {
            data = m_options.rtf;
            type = target;
            return true;
        }
        if (!m_options.hint.empty() && target == atom(m_options.hint)) {
            data = "secret";
            type = target;
            return true;
        }
        return false;
    }

    void answer(const xcb_selection_request_event_t& request) {
        // Obsolete requestors name no property: the target is used instead.
        xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
        std::string data;
        xcb_atom_t type = XCB_ATOM_NONE;
        if (request.target == atom("TARGETS")) {
            const std::vector<xcb_atom_t> list = targets();
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                static_cast<uint32_t>(list.size()), list.data());
        } else if (m_options.targetsOnly) {
            return; // never answers
        } else if (dataFor(request.target, data, type)) {
            if (m_options.incr || m_options.stallIncr || data.size() > kIncrThreshold) {
                startTransfer(request.requestor, property, type, std::move(data));
            } else {
                xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, property, type, 8,
                                    static_cast<uint32_t>(data.size()), data.data());
            }
        } else {
            property = XCB_ATOM_NONE; // refused
        }
        notify(request, property);
    }

    void notify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
        xcb_selection_notify_event_t event{};
        event.response_type = XCB_SELECTION_NOTIFY;
        event.time = request.time;
        event.requestor = request.requestor;
        event.selection = request.selection;
        event.target = request.target;
        event.property = property;
        xcb_send_event(m_c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(m_c);
    }

    void startTransfer(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, std::string data) {
        // Watch the requestor's window for the deletions that ask for the next chunk.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_c, requestor, XCB_CW_EVENT_MASK, &mask);
        const uint32_t size = static_cast<uint32_t>(data.size());
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, requestor, property, atom("INCR"), 32, 1, &size);
        m_transfers[requestor] = Transfer{property, type, std::move(data)};
    }

    void continueTransfer(const xcb_property_notify_event_t& event) {
        if (event.state != XCB_PROPERTY_DELETE) {
            return;
        }
        const auto found = m_transfers.find(event.window);
        if (found == m_transfers.end() || found->second.property != event.atom) {
            return;
        }
        Transfer& transfer = found->second;
        if (transfer.finished) {
            m_transfers.erase(found); // the requestor took the final empty chunk
            return;
        }
        if (m_options.stallIncr && transfer.offset > 0) {
            return; // one chunk was sent; the rest never comes
        }
        const size_t length = std::min(kChunk, transfer.data.size() - transfer.offset);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, event.window, transfer.property, transfer.type, 8,
                            static_cast<uint32_t>(length), transfer.data.data() + transfer.offset);
        transfer.offset += length;
        transfer.finished = length == 0;
        xcb_flush(m_c);
    }

    xcb_connection_t* m_c;
    Options m_options;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    std::map<std::string, xcb_atom_t> m_atoms;
    std::map<xcb_window_t, Transfer> m_transfers;
};

void ready() {
    std::puts("ready");
    std::fflush(stdout);
}

bool readFile(const char* path, std::string& into) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    into.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--selection" && hasValue) {
            const std::string value = argv[++i];
            options.selection = value == "primary" ? "PRIMARY" : "CLIPBOARD";
        } else if (arg == "--text" && hasValue) {
            options.hasText = true;
            options.text = argv[++i];
        } else if (arg == "--text-file" && hasValue) {
            options.hasText = readFile(argv[++i], options.text);
            if (!options.hasText) {
                return false;
            }
        } else if (arg == "--rtf" && hasValue) {
            options.hasRtf = true;
            options.rtf = argv[++i];
        } else if (arg == "--hint" && hasValue) {
            options.hint = argv[++i];
        } else if ((arg == "--wm-class" || arg == "--class-window") && hasValue) {
            options.classOnOtherWindow = arg == "--class-window";
            const std::string value = argv[++i];
            const size_t comma = value.find(',');
            options.wmInstance = value.substr(0, comma);
            options.wmClass = comma == std::string::npos ? std::string() : value.substr(comma + 1);
        } else if (arg == "--hang") {
            options.hang = true;
        } else if (arg == "--targets-only") {
            options.targetsOnly = true;
        } else if (arg == "--incr") {
            options.incr = true;
        } else if (arg == "--stall-incr") {
            options.stallIncr = true;
        } else if (arg == "--stdin") {
            options.commands = true;
        } else {
            std::fprintf(stderr, "clipboard owner: unknown argument %s\n", arg.c_str());
            return false;
        }
    }
    return true;
}

// Applies the complete lines read so far; false on "quit" or end of input.
bool runCommands(Owner& owner, std::string& pending) {
    char buffer[4096];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
        return false;
    }
    pending.append(buffer, static_cast<size_t>(got));
    size_t newline = 0;
    while ((newline = pending.find('\n')) != std::string::npos) {
        const std::string line = pending.substr(0, newline);
        pending.erase(0, newline + 1);
        if (line.rfind("text ", 0) == 0) {
            owner.setText(line.substr(5));
        } else if (line == "own") {
            owner.own();
        } else if (line == "quit") {
            return false;
        }
        std::puts("ok");
        std::fflush(stdout);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        return 1;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        return 2;
    }
    const bool hang = options.hang;
    const bool commands = options.commands;
    Owner owner(c, std::move(options));
    if (!owner.start()) {
        return 3;
    }
    ready();
    if (hang) {
        // Nothing ever reads the requests that the X server queues for this client.
        for (;;) {
            pause();
        }
    }
    std::string pending;
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const bool keep = owner.handle(event);
            std::free(event);
            if (!keep) {
                xcb_disconnect(c);
                return 0;
            }
        }
        if (xcb_connection_has_error(c) != 0) {
            return 4;
        }
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        poll(fds, commands ? 2 : 1, -1);
        if (commands && (fds[1].revents & (POLLIN | POLLHUP)) != 0 && !runCommands(owner, pending)) {
            xcb_disconnect(c);
            return 0;
        }
    }
}
