/*
 * Tests CAFCore::DocumentSite through an Owner that is both a site and a message handler, holding
 * documents that log their Close into a shared vector. Each test adds documents with Add, which
 * leaves the site as their only holder. It then checks the site's document list, its child
 * handlers, each document's parent, the active document and the live counts. TearDown calls
 * CleanUp before releasing the owner, so documents still in the site are let go and the counts can
 * reach zero.
 */
#include "CAF/CAFCore/docsite.h"

#include "Support/FrameworkHostObjects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ks::test::TestDocument;

// A site owner that is also a message handler, as the document manager and documents are.
class Owner : public CAFCore::DocumentSite, public CAF::MessageHandler, public ks::test::Counted<Owner> {
public:
    // Both IDocumentSite and IMessageHandler are answered, so the owner can be reached through
    // either face.
    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return ks::test::AnswerFaces<IDocumentSite, IMessageHandler>(this, iid, out);
    }
    ULONG AddRef() override { return Up(); }
    ULONG Release() override { return Down(); }
};

// A document that is a message handler too, and logs its closing.
class Document : public TestDocument, public CAF::MessageHandler {
public:
    Document(int number, std::vector<int>* closed)
        : TestDocument(nullptr, nullptr), mNumber(number), mClosed(closed)
    {
    }
    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        // The AddRef on the returned face follows the COM rule that an answered interface carries
        // its own reference.
        if (IsEqualGUID(iid, IID_IMessageHandler)) {
            *out = static_cast<IMessageHandler*>(this);
            AddRef();
            return S_OK;
        }
        return TestDocument::QueryInterface(iid, out);
    }
    ULONG AddRef() override { return TestDocument::AddRef(); }
    ULONG Release() override { return TestDocument::Release(); }
    HRESULT Close() override
    {
        // The number is logged before the base Close runs, so tests can check the order in which
        // the site closed its documents.
        mClosed->push_back(mNumber);
        return TestDocument::Close();
    }

    int mNumber;
    std::vector<int>* mClosed;
};

class DocumentSiteTest : public ::testing::Test {
protected:
    void SetUp() override { mOwner = new Owner(); }
    void TearDown() override
    {
        // CleanUp runs only when the test left the owner in place; a test that released the owner
        // itself skips it.
        if (mOwner.IsValid())
            mOwner->CleanUp();
        mOwner.Release();
        EXPECT_EQ(Owner::Live(), 0);
        EXPECT_EQ(TestDocument::Live(), 0);
    }

    // A new document in the site, held by the site alone.
    Document* Add(int number)
    {
        // The local COMPtr drops its reference on return, so after AddDocument the site holds the
        // only one and the raw pointer stays valid only while the document remains in the site.
        COMPtr<Document> document(new Document(number, &mClosed));
        document->mSite = mOwner.Get();
        EXPECT_EQ(mOwner->AddDocument(document.Get()), S_OK);
        return document.Get();
    }

    std::vector<IDocument*> Listed()
    {
        std::vector<IDocument*> listed;
        COMPtr<IEnumDocuments> documents;
        mOwner->EnumDocuments(documents.Receive());
        IDocument* next = nullptr;
        while (documents->Next(1, &next, nullptr) == S_OK) {
            listed.push_back(next);
            // Next returns an added reference, which is released at once; the raw pointer lives on
            // through the site's own hold.
            next->Release();
        }
        return listed;
    }

    COMPtr<Owner> mOwner;
    std::vector<int> mClosed;
};

TEST_F(DocumentSiteTest, ADocumentJoinsOnceAndBecomesAChildHandler)
{
    Document* document = Add(1);
    // A second add of the same document is refused and leaves the count at one.
    EXPECT_EQ(mOwner->AddDocument(document), E_FAIL);
    EXPECT_EQ(mOwner->GetDocumentCount(), 1u);
    ASSERT_EQ(mOwner->GetChildCount(), 1u);
    EXPECT_EQ(mOwner->GetChild(0), static_cast<IMessageHandler*>(document));
    EXPECT_EQ(document->GetParent(), static_cast<IMessageHandler*>(mOwner.Get()));
    EXPECT_EQ(Listed(), std::vector<IDocument*>{document});
}

TEST_F(DocumentSiteTest, RemovingADocumentThatIsNotThereChangesNothing)
{
    Document* member = Add(1);
    COMPtr<Owner> other(new Owner());
    COMPtr<Document> stranger(new Document(2, &mClosed));
    other->AddDocument(stranger.Get());
    // The stranger belongs to another site, so removing it here fails and its parent stays the
    // other owner.
    EXPECT_EQ(mOwner->RemoveDocument(stranger.Get()), E_FAIL);
    EXPECT_EQ(stranger->GetParent(), static_cast<IMessageHandler*>(other.Get()));
    EXPECT_EQ(Listed(), std::vector<IDocument*>{member});
    EXPECT_EQ(other->RemoveDocument(stranger.Get()), S_OK);
    EXPECT_EQ(stranger->GetParent(), nullptr);
}

TEST_F(DocumentSiteTest, ClosingClosesEveryDocumentFirstToLast)
{
    mOwner->Close();
    EXPECT_TRUE(mClosed.empty());
    Add(1);
    Document* stubborn = Add(2);
    // This document stays in the site after its own Close, yet the site's Close still empties both
    // lists.
    stubborn->mLeavesSiteOnClose = false;
    Add(3);
    mOwner->Close();
    EXPECT_EQ(mClosed, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(mOwner->GetDocumentCount(), 0u);
    EXPECT_EQ(mOwner->GetChildCount(), 0u);
}

TEST_F(DocumentSiteTest, TheEnumeratorKeepsItsOwnListWhileDocumentsLeave)
{
    Document* first = Add(1);
    Document* second = Add(2);
    COMPtr<IEnumDocuments> documents;
    ASSERT_EQ(mOwner->EnumDocuments(documents.Receive()), S_OK);
    std::vector<int> seen;
    IDocument* next = nullptr;
    while (documents->Next(1, &next, nullptr) == S_OK) {
        seen.push_back(static_cast<Document*>(next)->mNumber);
        next->Close();
        next->Release();
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(mOwner->GetDocumentCount(), 0u);
    // Each Close took its document out of the site, but the enumerator's own copy still holds
    // both, so they stay alive until it is released.
    EXPECT_EQ(TestDocument::Live(), 2) << "the enumerator still holds " << first << " and " << second;
    documents.Release();
    EXPECT_EQ(TestDocument::Live(), 0);
}

TEST_F(DocumentSiteTest, TheActiveDocumentIsForgottenWhenItLeaves)
{
    Document* active = Add(1);
    Document* other = Add(2);
    mOwner->OnSiteDocActivate(active);
    // Removing a different document keeps the active one; removing the active one clears it.
    mOwner->RemoveDocument(other);
    EXPECT_EQ(mOwner->GetActiveDocument(), static_cast<IDocument*>(active));
    mOwner->RemoveDocument(active);
    EXPECT_EQ(mOwner->GetActiveDocument(), nullptr);
}

TEST_F(DocumentSiteTest, TheSiteReleasesTheDocumentsItStillHolds)
{
    Add(1);
    Add(2);
    EXPECT_EQ(TestDocument::Live(), 2);
    // CleanUp followed by Release drops both held documents, taking the live count from 2 to 0.
    mOwner->CleanUp();
    mOwner.Release();
    EXPECT_EQ(TestDocument::Live(), 0);
}

} // namespace
