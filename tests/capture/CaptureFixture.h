/*
 * Gives each capture test a fresh environment, an in-memory clipboard, and a SQLite-backed
 * repository named Clipboards under that environment's data home, all wired into one
 * ClipboardIntake together with the last-text memory. copy() plays a clipboard change and notifies
 * the intake directly, so every copy is fully processed before it returns. items() and largeData()
 * read back what the intake stored.
 */
#pragma once

#include "TestSupport.h"
#include "capture/ClipboardIntake.h"
#include "capture/LastClipboardText.h"
#include "platform/inmemory/InMemoryPasteboard.h"
#include "store/CoreDataRepository.h"

#include <gtest/gtest.h>

#include <memory>

// Intake over an in-memory clipboard and a real SQLite store in a temporary folder.
struct CaptureFixture : ::testing::Test {
    TestEnvironment env;
    InMemoryPasteboard pasteboard;
    // Must stay declared after env, since it is built from env.dataHome().
    std::unique_ptr<CoreDataRepository> repository =
        std::make_unique<CoreDataRepository>(QStringLiteral("Clipboards"), env.dataHome());
    LastClipboardText lastString;
    // Declared last because it takes references to pasteboard, repository and lastString. Moving
    // it above any of them would bind it to members that are not yet constructed.
    ClipboardIntake intake{pasteboard, *repository, lastString};

    // owner carries the copying window's instance and class names; an empty list means the owner
    // is unknown.
    void copy(std::optional<QString> text, std::optional<QString> rtf = std::nullopt, bool concealed = false,
              QStringList owner = {}) {
        pasteboard.setContents(std::move(text), std::move(rtf), concealed, std::move(owner));
        intake.clipboardDidChange();
    }

    QList<CClipboardItemPtr> items() {
        QList<CClipboardItemPtr> result;
        // Sorted by date, newest first, so items()[0] is always the latest entry.
        const FetchRequest request{
            CClipboardItem::entityName(), Predicate::all(), {{QStringLiteral("date"), false}}, {}};
        for (const ManagedObjectPtr& object : repository->fetchObjects(request)) {
            result.append(std::static_pointer_cast<CClipboardItem>(object));
        }
        return result;
    }

    QList<std::shared_ptr<CClipboardLargeData>> largeData() {
        QList<std::shared_ptr<CClipboardLargeData>> result;
        const FetchRequest request{CClipboardLargeData::entityName(), Predicate::all(), {}, {}};
        for (const ManagedObjectPtr& object : repository->fetchObjects(request)) {
            result.append(std::static_pointer_cast<CClipboardLargeData>(object));
        }
        return result;
    }
};
