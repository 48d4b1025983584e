/*
 * Tests CAF::Action's reference count, its Do and Undo results, the changed flag, descriptions and
 * interface answers. It also tests CompositeAction's ordering, its empty case and how it holds and
 * releases its actions. LoggedAction records each call in a shared log so the order of calls can
 * be compared. The destroyed flags show when the last release deletes an action.
 */
#include "CAF/Client/Actions/CAFCompositeAction.h"
#include "CAF/Client/IEventMap.h"
#include "util/COMPtr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Appends its name to a log when done ("+name") and undone ("-name").
class LoggedAction : public CAF::Action {
public:
    // succeeds sets the return of both Do and UnDo. The destroyed flag is raised by the
    // destructor.
    LoggedAction(std::vector<std::string>* log, std::string name, bool succeeds = true,
                 bool* destroyed = nullptr)
        : CAF::Action(CAF::String(name)), mLog(log), mName(std::move(name)), mSucceeds(succeeds),
          mDestroyed(destroyed)
    {
    }
    ~LoggedAction() override
    {
        if (mDestroyed != nullptr)
            *mDestroyed = true;
    }
    bool Do() override
    {
        mLog->push_back("+" + mName);
        return mSucceeds;
    }
    bool UnDo() override
    {
        mLog->push_back("-" + mName);
        return mSucceeds;
    }

private:
    std::vector<std::string>* mLog;
    std::string mName;
    bool mSucceeds;
    bool* mDestroyed;
};

// Takes over the returned ICAFString and gives its UTF-8 text.
std::string Text(ICAFString* text)
{
    CAF::String s;
    s.MakeValidStringRepAndRelease(text);
    return s.utf8StdString();
}

TEST(Action, CountStartsAtZeroAndLastReleaseDeletes)
{
    std::vector<std::string> log;
    bool destroyed = false;
    auto* action = new LoggedAction(&log, "a", true, &destroyed);
    // The count starts at zero, so the first AddRef returns 1. Only the release that reaches 0
    // deletes the action.
    EXPECT_EQ(action->AddRef(), 1u);
    EXPECT_EQ(action->AddRef(), 2u);
    EXPECT_EQ(action->Release(), 1u);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(action->Release(), 0u);
    EXPECT_TRUE(destroyed);
}

TEST(Action, ResultsAndChangedFlag)
{
    struct Case {
        const char* name;
        bool succeeds;
        HRESULT doResult;
    };
    const Case kCases[] = {{"performed", true, S_OK}, {"not performed", false, S_FALSE}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        COMPtr<IAction> action(new LoggedAction(&log, "x", c.succeeds));
        short changed = 0;
        // Do returns S_OK when the action's Do succeeds and S_FALSE when it does not, and changed
        // is set to -1 either way.
        EXPECT_EQ(action->Do(&changed), c.doResult);
        EXPECT_EQ(changed, -1);
        changed = 0;
        // Undo still calls UnDo but answers S_FALSE whether or not it succeeds.
        EXPECT_EQ(action->Undo(&changed), S_FALSE);
        EXPECT_EQ(changed, -1);
        EXPECT_EQ(log, (std::vector<std::string>{"+x", "-x"}));
    }
}

TEST(Action, DescriptionsAndMemory)
{
    std::vector<std::string> log;
    COMPtr<IAction> action(new LoggedAction(&log,
                                            "Modify param Gr\xC3\xB6\xC3\x9F"
                                            "e"));
    ICAFString* text = nullptr;
    // The description is the name given to the constructor, with its UTF-8 bytes kept unchanged.
    EXPECT_EQ(action->GetDescription(&text), S_OK);
    EXPECT_EQ(Text(text),
              "Modify param Gr\xC3\xB6\xC3\x9F"
              "e");
    EXPECT_EQ(action->GetDebugDescription(&text), S_OK);
    EXPECT_EQ(Text(text), "");
    // Preset to 7 so the check shows GetMemoryUsed really writes 0.
    unsigned int bytes = 7;
    EXPECT_EQ(action->GetMemoryUsed(&bytes), S_OK);
    EXPECT_EQ(bytes, 0u);
}

TEST(Action, AnswersOnlyItsInterface)
{
    std::vector<std::string> log;
    COMPtr<IAction> action(new LoggedAction(&log, "q"));
    const IID kRefused[] = {IID_IObjInfo, IID_ISubject, IID_IObserver};
    for (const IID& iid : kRefused) {
        // Preset to a non-null value so the check shows a refusal clears the out pointer.
        void* out = &log;
        EXPECT_EQ(action->QueryInterface(iid, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
    }
    for (const IID& iid : {IID_IUnknown, IID_IAction}) {
        void* out = nullptr;
        ASSERT_EQ(action->QueryInterface(iid, &out), S_OK);
        EXPECT_EQ(out, static_cast<IAction*>(action.Get()));
        // Each successful query adds a reference, which is released to keep the count balanced.
        action->Release();
    }
    // Through the diagnostics face: the same answers.
    IObjInfo* diags = dynamic_cast<CAF::Action*>(action.Get());
    void* out = nullptr;
    ASSERT_EQ(diags->QueryInterface(IID_IAction, &out), S_OK);
    EXPECT_EQ(out, static_cast<IAction*>(action.Get()));
    action->Release();
    // Although the object is reached here through IObjInfo, it still refuses IObjInfo.
    EXPECT_EQ(diags->QueryInterface(IID_IObjInfo, &out), E_NOINTERFACE);
}

TEST(CompositeAction, RunsForwardsAndUndoesBackwards)
{
    std::vector<std::string> log;
    COMPtr<CAF::CompositeAction> composite(new CAF::CompositeAction("Edit"));
    composite->Add(new LoggedAction(&log, "A"));
    composite->Add(new LoggedAction(&log, "B", false));
    // A null action is ignored, so the count is 3.
    composite->Add(nullptr);
    composite->Add(new LoggedAction(&log, "C"));
    EXPECT_EQ(composite->Count(), 3u);
    IAction* face = composite.Get();
    short changed = 0;
    // B's failure neither stops C from running nor changes the S_OK result. Undo then runs in
    // reverse order.
    EXPECT_EQ(face->Do(&changed), S_OK);
    EXPECT_EQ(changed, -1);
    face->Undo(&changed);
    EXPECT_EQ(log, (std::vector<std::string>{"+A", "+B", "+C", "-C", "-B", "-A"}));
}

TEST(CompositeAction, EmptyDoesNothingAndSucceeds)
{
    COMPtr<IAction> composite(new CAF::CompositeAction("Nothing"));
    short changed = 0;
    EXPECT_EQ(composite->Do(&changed), S_OK);
    EXPECT_EQ(changed, -1);
    // An empty composite answers Do with S_OK and Undo with S_FALSE, the same answers a single
    // action gives.
    EXPECT_EQ(composite->Undo(&changed), S_FALSE);
}

TEST(CompositeAction, ReleasesItsActions)
{
    std::vector<std::string> log;
    bool destroyed = false;
    COMPtr<IAction> kept(new LoggedAction(&log, "k", true, &destroyed));
    {
        COMPtr<CAF::CompositeAction> composite(new CAF::CompositeAction("Edit"));
        composite->Add(kept.Get());
        // kept holds 1 reference and the composite adds 1, so this AddRef returns 3.
        EXPECT_EQ(kept->AddRef(), 3u);
        kept->Release();
    }
    // Destroying the composite released its reference, so the count is back to 1 and this AddRef
    // returns 2. Dropping kept then deletes the action.
    EXPECT_EQ(kept->AddRef(), 2u);
    kept->Release();
    kept = nullptr;
    EXPECT_TRUE(destroyed);
}

} // namespace
