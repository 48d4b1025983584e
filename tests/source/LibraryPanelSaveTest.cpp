// The library panel lists the workspace as its saves leave it: a save of
// nothing changed leaves the panel alone, and one that changed something
// lists it anew while keeping what the user chose and searched, also what
// was chosen while the write was under way.

#include "WindowDriver.h"
#include "WorkspaceTestUtil.h"

#include <QLineEdit>
#include <QSignalSpy>

#include <string>
#include <vector>

namespace {

class LibraryPanelSaveTest : public window_test::WindowTest {
protected:
    FixtureLibraryDialog& Panel() const { return *mWindow->GetFixtureLibraryPanel(); }
    QListView& Makers() const { return *Panel().findChild<QListView*>(QStringLiteral("manufacturerListView")); }
    QListView& Modes() const { return *Panel().findChild<FixtureListView*>(QStringLiteral("fixtureListView")); }
    QString EditText(char const* name) const { return Panel().findChild<QLineEdit*>(QString::fromLatin1(name))->text(); }

    static std::vector<std::string> Rows(QListView const& view)
    {
        std::vector<std::string> rows;
        for (int row = 0; row < view.model()->rowCount(); ++row)
            rows.push_back(view.model()->index(row, 0).data().toString().toStdString());
        return rows;
    }

    void Choose(QListView& view, QString const& text)
    {
        const QModelIndexList hits =
            view.model()->match(view.model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
        ASSERT_EQ(hits.size(), 1) << text.toStdString();
        view.setCurrentIndex(hits.front());
    }

    static COMPtr<lxe::FixtureClass> ClassOf(char const* name, char const* manufacturer)
    {
        auto fixture = ws_test::SampleFixture(name);
        fixture->mManufacturer = CAF::String(manufacturer);
        return ws_test::ClassOf(*fixture);
    }
};

// Each save that leaves the classes as the file holds them lists nothing
// anew: neither list is reset. A change is listed after its save.
TEST_F(LibraryPanelSaveTest, ASaveOfNothingChangedLeavesThePanelAlone)
{
    Open();
    AddFixture(ClassOf("Kept", "Acme").Get());
    ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
    Choose(Makers(), QStringLiteral("Acme"));
    ASSERT_EQ(Rows(Modes()), std::vector<std::string>{"Kept (Chn = 4)"});

    QSignalSpy makersReset(Makers().model(), &QAbstractItemModel::modelReset);
    QSignalSpy modesReset(Modes().model(), &QAbstractItemModel::modelReset);
    for (int save = 0; save < 2; ++save)
        ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
    EXPECT_EQ(makersReset.count(), 0);
    EXPECT_EQ(modesReset.count(), 0);

    FixtureNode* fixture = Fixtures().front();
    fixture->GetEditFixture().mName = CAF::String("Renamed");
    fixture->OnDataChanged();
    ASSERT_TRUE(shell_test::SaveWorkspace(*mWindow));
    EXPECT_EQ(Makers().currentIndex().data().toString(), "Acme");
    EXPECT_EQ(Rows(Modes()), std::vector<std::string>{"Renamed (Chn = 4)"});
}

// A similar-mode search made and a fixture chosen while a save of a new
// manufacturer's fixture is written survive the save's end, although the new
// manufacturer, listed first, moves the searched one's id; the new fixture is
// listed once the search ends.
TEST_F(LibraryPanelSaveTest, ASearchMadeDuringASaveSurvivesItsEnd)
{
    Open();
    const COMPtr<lxe::FixtureClass> cached = ClassOf("Cached", "Acme");
    CacheInLibrary({cached, ClassOf("Other", "Acme")});
    AddFixture(ClassOf("Saved", "Aardvark").Get());

    ASSERT_TRUE(mWindow->OnSaveWorkspace());
    Panel().SetFilterRule(cached->mDefn);
    Choose(Makers(), QStringLiteral("Acme"));
    Choose(Modes(), QStringLiteral("Cached (Chn = 4)"));
    ASSERT_TRUE(mWindow->IsSavingWorkspace()) << "the search was not made during the save";
    const std::vector<std::string> found = Rows(Modes());
    ASSERT_FALSE(found.empty());
    ASSERT_TRUE(shell_test::WaitFor([this] { return !mWindow->IsSavingWorkspace(); }, 60000));

    EXPECT_EQ(EditText("manufacturerSearchEdit"), "Search results:");
    EXPECT_EQ(EditText("fixtureSearchEdit"), "Search results:");
    EXPECT_EQ(Rows(Makers()), std::vector<std::string>{"Acme"});
    EXPECT_EQ(Makers().currentIndex().data().toString(), "Acme");
    EXPECT_EQ(Rows(Modes()), found);
    EXPECT_EQ(Modes().currentIndex().data().toString(), "Cached (Chn = 4)");

    Panel().findChild<QLineEdit*>(QStringLiteral("manufacturerSearchEdit"))->clear();
    EXPECT_EQ(Rows(Makers()), (std::vector<std::string>{"All Manufacturers", "Aardvark", "Acme"}));
    // The edits' clear buttons fade in and out; a fade frees itself on the animation timer only.
    QTest::qWait(250);
}

} // namespace
