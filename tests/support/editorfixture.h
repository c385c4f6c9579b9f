#pragma once

#include "app/workspace.h"
#include "base/prompter.h"
#include "editor/ui/tfmhtmledit.h"
#include "tests/support/guifixture.h"
#include "tests/support/programfoldercopy.h"

#include <QObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The itinerary editor shown over a workspace of the test's own reference databases. Both
// are made at the first call of editor() or workspace(), so that a test can change the
// databases first; each delivery that ends is counted.
class EditorFixture : public ::testing::Test {
protected:
    trov::TFmHtmlEdit& editor() {
        if (!m_editor) {
            m_workspace = std::make_unique<trov::Workspace>(folder.path(), prompter);
            m_editor = std::make_unique<trov::TFmHtmlEdit>(*m_workspace);
            m_editor->resize(1000, 700);
            m_editor->show();
            QObject::connect(m_editor.get(), &trov::TFmHtmlEdit::deliveryFinished,
                             [this] { ++m_deliveriesFinished; });
        }
        return *m_editor;
    }
    trov::Workspace& workspace() {
        editor();
        return *m_workspace;
    }
    // Runs one delivery and waits until it has ended.
    void deliver(const std::function<void()>& click) {
        const int before = m_deliveriesFinished;
        click();
        ASSERT_TRUE(WaitUntil([&] { return m_deliveriesFinished > before; }));
        EXPECT_FALSE(editor().isDelivering());
    }

    trovtest::ProgramFolderCopy folder{trovtest::ProgramFolderCopy::Contents::Databases};
    trov::RecordingPrompter prompter;

private:
    std::unique_ptr<trov::Workspace> m_workspace;
    std::unique_ptr<trov::TFmHtmlEdit> m_editor;
    int m_deliveriesFinished = 0;
};
