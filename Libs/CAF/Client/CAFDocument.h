#pragma once

// CAF::Document: the client side of a framework document. So far it holds its
// document base, its process-unique id and the revert suspension with which
// composite actions send one revert notification for many inner actions.
// The host class supplies QueryInterface, AddRef and Release.

#include "CAF/Client/CAFObject.h"
#include "CAF/Client/IEventMap.h"

#include <cstdint>

namespace CAF {

class Document : public ObjectDomain {
public:
    static constexpr std::uint32_t kRevertEvent = 0x80050005u;
    static constexpr std::uint32_t kNoUniqueId = 0xFFFFFFFFu;

    // Takes over one reference on the document base (its aggregate's own IUnknown).
    explicit Document(IUnknown* documentBase);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document() override;

    void SuspendRevert();
    // The call that brings the count from 1 to 0 sends the revert notification;
    // an unmatched call does nothing.
    void ResumeRevert();
    // Sends the revert notification unless suspended.
    void NotifyRevert();

    std::uint32_t GetUniqueId() const { return mUniqueId; }
    std::int32_t GetRevertSuspendCount() const { return mRevertSuspendCount; }

private:
    ISubject* GetSubject();

    IUnknown* mDocumentBase;
    ISubject* mSubject = nullptr;
    std::uint32_t mUniqueId = kNoUniqueId;
    std::int32_t mRevertSuspendCount = 0;
};

} // namespace CAF
