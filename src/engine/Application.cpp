#include "Application.h"

#include "ErrorNumbers.h"

#include <algorithm>

namespace engine {

void DocumentCollection::prune() const {
    std::erase_if(documents_, [](const std::weak_ptr<Document> &document) { return document.expired(); });
}

int DocumentCollection::Count() const {
    prune();
    return static_cast<int>(documents_.size());
}

std::shared_ptr<Document> DocumentCollection::Item(int index) const {
    prune();
    if (index < 0 || index >= static_cast<int>(documents_.size()))
        throw standardError(err::SubscriptOutOfRange, "document " + std::to_string(index) + " of " +
                                                          std::to_string(documents_.size()) + " open");
    // Pruned above, so the document is alive.
    return documents_[static_cast<std::size_t>(index)].lock();
}

void DocumentCollection::Close(int index) {
    Item(index); // checks the index
    documents_.erase(documents_.begin() + index);
}

void DocumentCollection::CloseAll() { documents_.clear(); }

void DocumentCollection::add(const std::shared_ptr<Document> &document) {
    prune();
    documents_.push_back(document);
}

std::shared_ptr<Document> Application::newDocument() {
    // weak_from_this is empty for an application not owned by a shared_ptr (a test's
    // stack object): its documents then simply have no application.
    auto document = std::make_shared<Document>(weak_from_this());
    documents_.add(document);
    return document;
}

} // namespace engine
