// A foreign clipboard owner for tests: takes the X11 CLIPBOARD selection with the given
// contents, prints "ready" and serves requests until it loses the selection or is killed.
//   --text TEXT | --text-file PATH   plain text (UTF-8)
//   --rtf RTF                        text/rtf
//   --hint TYPE                      password-manager hint TYPE = "secret"
//   --hang                           own the selection but never answer a request
#include <QClipboard>
#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

void ready() {
    std::puts("ready");
    std::fflush(stdout);
}

// Raw xcb, so that nothing reads the requests that the X server queues for us.
[[noreturn]] void ownAndHang() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::exit(2);
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const char name[] = "CLIPBOARD";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    xcb_set_selection_owner(c, window, atom->atom, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
    if (owner == nullptr || owner->owner != window) {
        std::exit(3);
    }
    ready();
    for (;;) {
        pause();
    }
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hang") == 0) {
            ownAndHang();
        }
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption text(QStringLiteral("text"), QString(), QStringLiteral("text"));
    const QCommandLineOption textFile(QStringLiteral("text-file"), QString(), QStringLiteral("path"));
    const QCommandLineOption rtf(QStringLiteral("rtf"), QString(), QStringLiteral("rtf"));
    const QCommandLineOption hint(QStringLiteral("hint"), QString(), QStringLiteral("type"));
    parser.addOptions({text, textFile, rtf, hint});
    parser.process(app);

    auto* data = new QMimeData;
    if (parser.isSet(text)) {
        data->setText(parser.value(text));
    }
    if (parser.isSet(textFile)) {
        QFile file(parser.value(textFile));
        if (!file.open(QIODevice::ReadOnly)) {
            return 2;
        }
        data->setText(QString::fromUtf8(file.readAll()));
    }
    if (parser.isSet(rtf)) {
        data->setData(QStringLiteral("text/rtf"), parser.value(rtf).toUtf8());
    }
    if (parser.isSet(hint)) {
        data->setData(parser.value(hint), QByteArrayLiteral("secret"));
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data, QClipboard::Clipboard);
    QObject::connect(clipboard, &QClipboard::dataChanged, &app, [clipboard] {
        if (!clipboard->ownsClipboard()) {
            QCoreApplication::quit();
        }
    });
    ready();
    return QGuiApplication::exec();
}
