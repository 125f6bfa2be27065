/*
 * Keeps the list of open documents and creates documents for the application. The collection holds
 * weak references, so a document drops out once its last owner releases it. Each member takes the
 * mutex, and those that index first prune expired entries, so indices agree with Count.
 */
#include "engine/automation/Application.h"

#include "engine/core/ErrorNumbers.h"

#include <algorithm>

namespace engine {
namespace {

// Example: with 3 documents open, index 3 or -1 raises SubscriptOutOfRange.
void checkIndex(int index, std::size_t open) {
    if (index < 0 || static_cast<std::size_t>(index) >= open)
        throw standardError(err::SubscriptOutOfRange,
                            "document " + std::to_string(index) + " of " + std::to_string(open) + " open");
}

} // namespace

// Called with mutex_ already held by every caller; removes expired entries while keeping the rest
// in opening order.
void DocumentCollection::prune() const {
    std::erase_if(documents_, [](const std::weak_ptr<Document> &document) { return document.expired(); });
}

int DocumentCollection::Count() const {
    const std::lock_guard lock(mutex_);
    prune();
    return static_cast<int>(documents_.size());
}

std::shared_ptr<Document> DocumentCollection::Item(int index) const {
    const std::lock_guard lock(mutex_);
    prune();
    checkIndex(index, documents_.size());
    // Pruned above, so the document is alive.
    return documents_[static_cast<std::size_t>(index)].lock();
}

void DocumentCollection::Close(int index) {
    const std::lock_guard lock(mutex_);
    prune();
    checkIndex(index, documents_.size());
    // Only the weak entry goes; the Document itself lives on while any holder keeps a shared_ptr
    // to it.
    documents_.erase(documents_.begin() + index);
}

void DocumentCollection::CloseAll() {
    const std::lock_guard lock(mutex_);
    // No prune is needed: every entry, live or expired, is dropped.
    documents_.clear();
}

void DocumentCollection::add(const std::shared_ptr<Document> &document) {
    const std::lock_guard lock(mutex_);
    prune();
    documents_.push_back(document);
}

void DocumentCollection::release(const Document &document) {
    const std::lock_guard lock(mutex_);
    // Removes the entry for this document, matched by address, and drops any expired entries in
    // the same pass.
    std::erase_if(documents_, [&](const std::weak_ptr<Document> &entry) {
        const auto open = entry.lock();
        return !open || open.get() == &document;
    });
}

std::vector<std::shared_ptr<Document>> DocumentCollection::openDocuments() const {
    const std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Document>> open;
    // Expired entries are skipped rather than pruned; the strong references returned keep each
    // document alive while the caller uses them.
    for (const std::weak_ptr<Document> &entry : documents_)
        if (auto document = entry.lock())
            open.push_back(std::move(document));
    return open;
}

std::shared_ptr<Document> Application::newDocument() {
    // weak_from_this is empty for an application not owned by a shared_ptr (a test's
    // stack object): its documents then simply have no application.
    auto document = std::make_shared<Document>(weak_from_this());
    // Listed only after construction, so the collection never holds a partly built document.
    documents_.add(document);
    return document;
}

} // namespace engine
