#include "ads/foundation/DVAApplication.h"

#include "ads/foundation/DVAContent.h"
#include "ads/foundation/DVAContentQueue.h"
#include "ads/foundation/DVAPageTextSource.h"
#include "ads/foundation/DVAScheduler.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAThreading.h"
#include "ads/foundation/DVAViewHierarchyTraverser.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

namespace ads {

namespace {

constexpr int64_t defaultContentQueueCapacity = 10;
constexpr double defaultTraversalInterval = 10.0;

// The text one traversal harvests, gathered into one content and queued when the walk has ended
// and every page asked has answered. Pages answer their scripts later, often after the walk's last
// visit, so the content waits for them instead of being queued without their text.
// Visits, answers and the walk's end happen on the main thread; the content itself is only
// touched on the content-hashing queue.
class Harvest : public std::enable_shared_from_this<Harvest> {
public:
    Harvest(std::shared_ptr<platform::DispatchQueue> hashingQueue,
            std::weak_ptr<DVAContentQueue> contentQueue)
        : m_hashingQueue(std::move(hashingQueue)), m_contentQueue(std::move(contentQueue))
    {
    }

    void visit(platform::View& view, int64_t sequenceNumber)
    {
        if (!m_content)
            m_content = DVAContent::initWithSequenceNumber(static_cast<uint64_t>(sequenceNumber));
        // Text views and the pages that offer their text hold the app's content; labels and one-line
        // fields are chrome, and any other web view's page is left unread.
        if (auto* textView = dynamic_cast<platform::TextView*>(&view)) {
            addText(textView->text());
            return;
        }
        auto* page = dynamic_cast<DVAPageTextSource*>(&view);
        if (!page)
            return;
        ++m_pendingAnswers;
        page->evaluatePageTextScript(
            "document.body.innerText",
            [self = shared_from_this(), answer = std::make_shared<AnswerGuard>(shared_from_this())](
                platform::ErrorOr<platform::Value> result) {
                if (!result.isError() && result->isString())
                    self->addText(*result->asString());
            });
    }

    void walkDidEnd(bool finished)
    {
        m_walkFinished = finished;
        finishWhenComplete();
    }

private:
    // Counts the answer when the completion goes away, whether it was called or a page dropped it
    // unanswered (its view destroyed mid-script), so the harvest never waits forever.
    struct AnswerGuard {
        explicit AnswerGuard(std::shared_ptr<Harvest> harvest) : harvest(std::move(harvest)) {}
        ~AnswerGuard()
        {
            DVARunOnMainThread([harvest = std::move(harvest)] { harvest->didAnswer(); });
        }
        std::shared_ptr<Harvest> harvest;
    };

    void addText(std::string text)
    {
        m_hashingQueue->async(
            [content = m_content, text = std::move(text)] { content->updateContentWithText(text); });
    }

    void didAnswer()
    {
        --m_pendingAnswers;
        finishWhenComplete();
    }

    void finishWhenComplete()
    {
        if (!m_walkFinished || m_pendingAnswers > 0 || !m_content)
            return;
        // After every text update, which went to the same serial queue before this.
        m_hashingQueue->async([content = std::move(m_content), weakQueue = m_contentQueue] {
            auto contentQueue = weakQueue.lock();
            if (!contentQueue || content->fingerprint().empty())
                return;
            contentQueue->deduplicate(*content);
            contentQueue->enqueueContent(content);
        });
    }

    const std::shared_ptr<platform::DispatchQueue> m_hashingQueue;
    const std::weak_ptr<DVAContentQueue> m_contentQueue;
    std::shared_ptr<DVAContent> m_content;
    int m_pendingAnswers{0};
    bool m_walkFinished{false};
};

} // namespace

void DVAApplication::startContentHashing()
{
    auto capacity = DVASettingsPositiveInteger("content_queue_maximum_capacity", defaultContentQueueCapacity);
    double interval = DVASettingsPositiveDouble("traversal_interval", defaultTraversalInterval);
    std::shared_ptr<DVAScheduler> scheduler;
    std::function<void()> tick;
    m_ivarLockQueue->sync([&] {
        ON_QUEUE(*m_ivarLockQueue);
        if (m_contentHashingScheduler)
            return;
        m_contentHashingQueue = DVACreateDispatchQueueWithQoS(DVAQueueLabel("content-hashing"));
        m_contentQueue = std::make_shared<DVAContentQueue>(static_cast<uint64_t>(capacity));
        m_contentHashingScheduler = DVAScheduler::initWithInterval(interval);
        scheduler = m_contentHashingScheduler;
        tick = [weakSelf = weak_from_this(), traverser = DVAViewHierarchyTraverser::create(),
                hashingQueue = m_contentHashingQueue, weakContentQueue = std::weak_ptr(m_contentQueue)] {
            auto self = weakSelf.lock();
            if (!self || traverser->traversing())
                return;
            // A tick posted just before hashing stopped (or restarted) has nothing to do.
            bool isCurrent = false;
            self->m_ivarLockQueue->sync([&] {
                ON_QUEUE(*self->m_ivarLockQueue);
                isCurrent = self->m_contentHashingQueue == hashingQueue;
            });
            if (!isCurrent)
                return;
            auto* controller = self->topViewController();
            auto harvest = std::make_shared<Harvest>(hashingQueue, weakContentQueue);
            traverser->traverseView(
                controller ? &controller->view() : nullptr,
                [harvest](platform::View& view, int64_t sequenceNumber) {
                    harvest->visit(view, sequenceNumber);
                },
                [harvest](bool finished) { harvest->walkDidEnd(finished); });
        };
    });
    if (!scheduler)
        return;
    scheduler->taskIDScheduledOnQueue(platform::DispatchQueue::main().shared_from_this(), std::move(tick));
    scheduler->start();
}

void DVAApplication::stopContentHashing()
{
    std::shared_ptr<DVAScheduler> scheduler;
    m_ivarLockQueue->syncAccess([&] {
        ON_QUEUE(*m_ivarLockQueue);
        scheduler = std::move(m_contentHashingScheduler);
        m_contentHashingScheduler = nullptr;
        m_contentHashingQueue = nullptr;
    });
    if (scheduler)
        scheduler->stop();
}

std::shared_ptr<DVAContentQueue> DVAApplication::contentQueue() const
{
    std::shared_ptr<DVAContentQueue> queue;
    m_ivarLockQueue->syncAccess([&] {
        ON_QUEUE(*m_ivarLockQueue);
        queue = m_contentQueue;
    });
    return queue;
}

std::optional<std::string> DVAApplication::fingerprintWithServedPenaltyDeduction()
{
    auto queue = contentQueue();
    return queue ? queue->fingerprintWithServedPenaltyDeduction() : std::nullopt;
}

} // namespace ads
