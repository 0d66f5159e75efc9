/*
 * Shows the devices a LAN search reports in a single-selection table and drives that search. The
 * search starts on the page's first appearance, and the single-shot autoEnd_ timer stops it after
 * kSearchMs. Refresh clears the rows, waits kRefreshPauseMs on restart_, then searches again.
 * Results reach the page through SearchReceiver, which the shared SDK holds as its delegate; each
 * append is deferred to a later turn. A selection change posts kChangeNextBtn with the chosen
 * record, and reloadMyTable reselects that record by uid after the rows change. Leaving the page
 * stops both timers and the search, and clears the delegate.
 */
#include "Lanscout/StepTwoViewController.h"
#include "platform/foundation/QueuedCall.h"

#include "Lanscout/Interaction.h"
#include "Lanscout/LanscoutDeployment.h"
#include "Lanscout/LanscoutStrings.h"
#include "Lanscout/LanscoutStyle.h"
#include "Lanscout/PWCreatAndTools.h"
#include "LanscoutSDK/sendBrocast/Diagnostics.h"
#include "LanscoutSDK/sendBrocast/callbackSearch.h"
#include "uikit/Geometry.h"

#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>

namespace lanscout::ui {

// Receives the devices found for the page, which may go before the facade
// forgets it.
class StepTwoViewController::SearchReceiver : public lanscoutDelegate {
public:
    // page_ is a QPointer, so it turns null once the page is destroyed, while the receiver itself
    // lives as long as any shared_ptr to it, the SDK's included.
    explicit SearchReceiver(StepTwoViewController *page) : page_(page) {}
    void reciveSearchDevice(const WzSearchResultPtr &result) override
    {
        // Results that arrive after the page is gone are dropped here.
        if (page_)
            page_->reciveSearchDevice(result);
    }

private:
    QPointer<StepTwoViewController> page_;
};

namespace {

// The button never takes keyboard focus, by click or by Tab.
QPushButton *pageButton(const char *key, QWidget *parent)
{
    auto *b = new QPushButton(lsText(key), parent);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

// receiver_ is made in the initializer list, so it exists before beginSearchDev can hand it to the
// SDK.
StepTwoViewController::StepTwoViewController(QWidget *parent)
    : StepViewController(parent), receiver_(std::make_shared<SearchReceiver>(this))
{
    mainView_ = new BorderedPanel(this);
    sortBtn_ = pageButton("sort_btn", mainView_);
    refreshBtn_ = pageButton("refresh_btn", mainView_);
    connect(sortBtn_, &QPushButton::clicked, this, [this] { sortWIFILists(); });
    connect(refreshBtn_, &QPushButton::clicked, this, [this] { refreshWIFILists(); });
    tipsLab_ = PWCreatAndTools::creatLabelWithFrame(QRectF(0, 0, 100, 20), systemFont(16), 2, lsText("TipTitle2"),
                                                    Qt::AlignLeft, this);

    model_ = new DeviceTableModel(this);
    tableView_ = new QTableView(this);
    tableView_->setModel(model_);
    tableView_->setHorizontalHeader(new pwheee(tableView_));
    tableView_->horizontalHeader()->setStretchLastSection(true);
    tableView_->horizontalHeader()->setSectionsMovable(false);
    tableView_->horizontalHeader()->setMinimumSectionSize(25);  // half the narrowest column
    tableView_->verticalHeader()->hide();
    // Rows are a fixed 35 pixels tall, and the user cannot resize them.
    tableView_->verticalHeader()->setDefaultSectionSize(35);
    tableView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tableView_->setItemDelegate(new CustomTableCellView(tableView_));
    tableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView_->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView_->setShowGrid(true);
    tableView_->setGridStyle(Qt::SolidLine);
    tableView_->setStyleSheet(QStringLiteral("QTableView { gridline-color: white; background-color: rgb(35, 48, 59); "
                                             "border: none; }"));
    tableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tableView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(tableView_, &QTableView::doubleClicked, this, [this] { doubleClick(); });
    connect(tableView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(); });
    // Resizing a column redraws the rows at their new widths.
    connect(tableView_->horizontalHeader(), &QHeaderView::sectionResized, tableView_->viewport(),
            qOverload<>(&QWidget::update));

    // Each beginSearchDev restarts this single-shot timer, so a search ends kSearchMs after its
    // latest start unless Refresh or leaving the page stops it first.
    autoEnd_.setSingleShot(true);
    autoEnd_.setInterval(kSearchMs);
    connect(&autoEnd_, &QTimer::timeout, this, [this] { autoEndSearch(); });
    restart_.setSingleShot(true);
    restart_.setInterval(kRefreshPauseMs);
    // Refresh is enabled again only when the new search begins, so it stays disabled through the
    // whole pause that refreshWIFILists started.
    connect(&restart_, &QTimer::timeout, this, [this] {
        refreshBtn_->setEnabled(true);
        beginSearchDev();
    });
    // Gives the children frames for the page's size at construction; later sizes come through
    // resizeEvent.
    refreshFrame();
}

StepTwoViewController::~StepTwoViewController() = default;

// Example for a 1000x573 page: tipsLab (100,10,500,20), panelBottom 40, mainView (10,40,980,499).
// Within the panel, refreshBtn is (880,461.5,80,35), sortBtn (790,461.5,80,35) and the table
// (10,10,960,449).
StepTwoViewController::Layout StepTwoViewController::layoutFor(const QSizeF &size)
{
    const qreal W = size.width(), H = size.height();
    Layout l;
    l.tipsLab = QRectF(100, 10, W / 2, 20);
    const qreal panelBottom = l.tipsLab.top() + l.tipsLab.height() + 10;
    l.mainView = QRectF(10, panelBottom, W - 20, H - 34 - panelBottom);
    // Within the panel:
    const QSizeF p = l.mainView.size();
    l.refreshBtn = QRectF(p.width() - 20 - 80, p.height() - 2.5 - 35, 80, 35);
    l.sortBtn = QRectF(l.refreshBtn.left() - 10 - 80, l.refreshBtn.top(), 80, 35);
    l.tableViewScrollView = QRectF(10, 10, p.width() - 20, l.refreshBtn.top() - 2.5 - 10);
    return l;
}

void StepTwoViewController::refreshFrame()
{
    const Layout l = layoutFor(size());
    wz::geo::setFrame(tipsLab_, l.tipsLab);
    wz::geo::setFrame(mainView_, l.mainView);
    wz::geo::setFrame(refreshBtn_, l.refreshBtn);
    wz::geo::setFrame(sortBtn_, l.sortBtn);
    // The table lies over the panel, in the page's points.
    wz::geo::setFrame(tableView_, l.tableViewScrollView.translated(l.mainView.topLeft()));
    // Column widths come from the page's width, not the table's, and are rounded to whole pixels.
    const QList<qreal> widths = deviceColumnWidths(width());
    for (int i = 0; i < widths.size(); ++i)
        tableView_->setColumnWidth(i, qRound(widths[i]));
}

void StepTwoViewController::updateViewConstraints() { refreshFrame(); }

void StepTwoViewController::viewWillAppear()
{
    // With no camera chosen, posting without a record makes the container disable Next.
    if (!selectedRes_)
        postNotification(kChangeNextBtn);
}

void StepTwoViewController::viewDidAppear()
{
    // The automatic search runs on the first appearance only. A later visit keeps the old rows and
    // gets no results until Refresh, because leaving cleared the delegate.
    if (isFristEnter_)
        return;
    isFristEnter_ = true;
    beginSearchDev();
}

void StepTwoViewController::viewDidDisappear()
{
    // Stopping restart_ keeps a pending Refresh from starting a search after the page has gone.
    // Refresh is enabled here because that timeout will no longer do it.
    autoEnd_.stop();
    restart_.stop();
    refreshBtn_->setEnabled(true);
    std::shared_ptr<LanscoutSDK> sdk = PWCreatAndTools::sharedSDK();
    sdk->stopSearch();
    sdk->setSdelegate({});
}

// kRefreshSelect makes the container drop the chosen camera, clear this page's selectedRes_ and
// disable Next before any row can come in.
void StepTwoViewController::beginSearchDev()
{
    postNotification(kRefreshSelect);
    autoEnd_.start();
    std::shared_ptr<LanscoutSDK> sdk = PWCreatAndTools::sharedSDK();
    sdk->searchDevice(SEARCH_MODE_ALL);
    sdk->setSdelegate(receiver_);
}

void StepTwoViewController::autoEndSearch() { PWCreatAndTools::sharedSDK()->stopSearch(); }

void StepTwoViewController::reciveSearchDevice(const WzSearchResultPtr &result)
{
    if (!result)
        return;
    // The list changes only on a later turn of the main queue.
    QPointer<StepTwoViewController> self(this);
    wz::invokeQueued(this, [self, result] {
        // The duplicate check runs in the queued call, against the list as it is at that moment.
        // So two results with the same uid queued back to back still add one row.
        if (!self || listsUid(self->model_->dataSource(), result->uid))
            return;
        self->model_->append(result);
        // The logged number is the row count after the append, which is the new row's 1-based
        // position.
        LS_LOG("row %d: %s", int(self->model_->dataSource().size()), qPrintable(result->uid));
    });
}

void StepTwoViewController::refreshWIFILists()
{
    QPointer<StepTwoViewController> self(this);
    // The work is queued rather than run inside the click handler. The QPointer check covers a
    // page destroyed in between.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            // Stopping autoEnd_ keeps it from firing during the pause; beginSearchDev starts it
            // again when restart_ times out.
            self->autoEnd_.stop();
            self->refreshBtn_->setEnabled(false);
            PWCreatAndTools::sharedSDK()->stopSearch();
            // selectedRes_ is kept here, so reloadMyTable on the empty list selects nothing. The
            // kRefreshSelect that the new search posts then clears it.
            self->model_->setDataSource({});
            self->reloadMyTable();
            self->restart_.start();
        },
        Qt::QueuedConnection);
}

void StepTwoViewController::sortWIFILists()
{
    // After sorting, the rows sit at new indexes. The uids are logged in their new order, and
    // reloadMyTable moves the selection back onto the chosen record.
    model_->setDataSource(sortedByAddress(model_->dataSource()));
    QStringList order;
    for (const WzSearchResultPtr &r : model_->dataSource())
        order.append(r->uid);
    LS_LOG("sorted: %s", qPrintable(order.join(QLatin1Char(' '))));
    reloadMyTable();
}

// Repaints the visible rows, then selects the first row whose uid matches selectedRes_. If none
// matches, the current selection is left as it is.
void StepTwoViewController::reloadMyTable()
{
    tableView_->viewport()->update();
    if (!selectedRes_)
        return;
    const DeviceList &list = model_->dataSource();
    for (int row = 0; row < list.size(); ++row) {
        if (list[row]->uid == selectedRes_->uid) {
            selectRow(row);
            return;
        }
    }
}

void StepTwoViewController::selectRow(int row)
{
    const QModelIndex index = model_->index(row, 0);
    // ClearAndSelect with Rows replaces any selection with the whole row. This fires
    // selectionChanged, and through it tableViewSelectionDidChange posts the record again.
    tableView_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the current index to the row without changing the selection just made.
    tableView_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void StepTwoViewController::tableViewSelectionDidChange()
{
    const QModelIndexList rows = tableView_->selectionModel()->selectedRows();
    // The row must still be inside the data source, because the list can shrink after a selection
    // is made.
    if (!rows.isEmpty() && rows.first().row() < model_->dataSource().size())
        selectedRes_ = model_->dataSource()[rows.first().row()];
    // An emptied selection keeps the earlier choice.
    postNotification(kChangeNextBtn, selectedRes_);
}

void StepTwoViewController::doubleClick()
{
    // Works from the selected row, which a double click under SelectRows and SingleSelection has
    // just set, and not from the clicked index.
    const QModelIndexList rows = tableView_->selectionModel()->selectedRows();
    if (rows.isEmpty() || rows.first().row() >= model_->dataSource().size())
        return;
    const WzSearchResultPtr entry = model_->dataSource()[rows.first().row()];
    if (isRefusedFamily(entry->uid)) {
        interaction().runAlert(this, {AlertSpec::Critical, lsText("tip_title"), lsText("unSupport_tip"),
                                      {QStringLiteral("OK")}});
        return;
    }
    // If webPageUrl yields no address from the entry's ip and port, a warning is shown instead of
    // a page.
    if (const std::optional<QUrl> url = webPageUrl(entry->ip, entry->port))
        interaction().openUrl(*url);
    else
        interaction().runAlert(this, {AlertSpec::Warning, lsText("tip_title"), lsText("badAddress_tip"),
                                      {lsText("OK")}});
}

}  // namespace lanscout::ui
