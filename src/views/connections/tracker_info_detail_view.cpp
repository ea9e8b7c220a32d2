/*
 * Turns one tracker record into a scrollable column of rows. `linesOf` reduces the record to label
 * and value pairs, and the constructor gives each pair a row, except that the last one shows its
 * value as chips built from the record's own chain list. Both must agree that the chains line
 * comes last. The widgets are made once, from the copy held in `m_info`, so a later change to the
 * live connection does not reach them.
 */
#include "connections/tracker_info_detail_view.h"

#include "common/extensions.h"
#include "enum/enum_support.h"
#include "l10n/app_localizations.h"
#include "theme/theme_manager.h"
#include "widgets/cards/common_chip.h"
#include "widgets/scaffold/flow_layout.h"
#include "widgets/scroll.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velyn {

namespace {

QString withPart(const QString& text, const QString& separator, const QString& part, const QString& close = {}) {
    return part.isEmpty() ? text : text + separator + part + close;
}

QString bytesText(qint64 bytes) {
    return show(traffic(double(bytes)));
}

// Plain text is forced because `QLabel` otherwise guesses the format, and a host or rule that
// looks like markup would be rendered instead of shown. The label has no parent until a layout
// installed on a widget takes it.
QLabel* plainLabel(const QString& text, const TextStyle& style, const QColor& color) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font(ThemeManager::instance().textScale()));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

// Facts that may be missing are skipped when empty, while the time, network, rule, traffic and
// chains lines are added in every case. The chains line has to stay last, because the constructor
// recognises it by its position.
QList<TrackerInfoDetailView::Line> TrackerInfoDetailView::linesOf(const TrackerInfo& info) {
    const AppLocalizations& texts = appLocalizations();
    const Metadata& meta = info.metadata;
    QList<Line> lines;
    lines << Line{texts.creationTime(), showFull(info.start)};
    const QString process = info.progressText();
    if (!process.isEmpty())
        lines << Line{texts.process(), process};
    lines << Line{texts.networkType(), meta.network};
    lines << Line{texts.rule(), withPart(info.rule, QStringLiteral("("), info.rulePayload, QStringLiteral(")"))};
    if (!meta.host.isEmpty())
        lines << Line{texts.host(), meta.host};
    if (!meta.sourceIP.isEmpty())
        lines << Line{texts.source(), withPart(meta.sourceIP, QStringLiteral(":"), meta.sourcePort)};
    if (!meta.destinationIP.isEmpty())
        lines << Line{texts.destination(), withPart(meta.destinationIP, QStringLiteral(":"), meta.destinationPort)};
    lines << Line{texts.upload(), bytesText(info.upload)};
    lines << Line{texts.download(), bytesText(info.download)};
    if (!meta.destinationGeoIP.isEmpty())
        lines << Line{texts.destinationGeoIP(), QStringList(meta.destinationGeoIP).join(QLatin1Char(' '))};
    if (!meta.destinationIPASN.isEmpty())
        lines << Line{texts.destinationIPASN(), meta.destinationIPASN};
    if (meta.dnsMode)
        lines << Line{texts.dnsMode(), enumQName(*meta.dnsMode)};
    if (!meta.specialProxy.isEmpty())
        lines << Line{texts.specialProxy(), meta.specialProxy};
    if (!meta.specialRules.isEmpty())
        lines << Line{texts.specialRules(), meta.specialRules};
    if (!meta.remoteDestination.isEmpty())
        lines << Line{texts.remoteDestination(), meta.remoteDestination};
    lines << Line{texts.proxyChains(), QStringList(info.chains).join(QLatin1Char(' '))};
    return lines;
}

// `info` is moved into `m_info` before the body runs, so the body must read `m_info` and not the
// parameter.
TrackerInfoDetailView::TrackerInfoDetailView(TrackerInfo info, QWidget* parent)
    : QScrollArea(parent)
    , m_info(std::move(info)) {
    setObjectName(QStringLiteral("trackerInfoDetail"));
    setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which is what lets long values wrap, as there is
    // no horizontal scroll bar to reach them with.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CommonScrollBar::install(*this);
    const TavoTheme& theme = currentTheme();
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(0);
    const QList<Line> lines = linesOf(m_info);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(16, 10, 16, 10);
        layout->setSpacing(16);
        QLabel* label = plainLabel(lines[i].label, theme.textTheme.titleMedium, theme.text);
        layout->addWidget(label, 0, Qt::AlignTop);
        if (i == lines.size() - 1) {
            // The chains as chips, towards the right, wrapping onto as many rows as they need.
            auto* chipBox = new QWidget;
            chipBox->setObjectName(QStringLiteral("proxyChains"));
            auto* chips = new FlowLayout(8, 8, chipBox);
            chips->setContentsMargins(0, 0, 0, 0);
            chips->setRowsToTheRight(true);
            // The names come from the record and not from the line's joined text, since a name
            // that contains a space could not be split out again. The chips get an empty callback,
            // so a click starts nothing here.
            for (const QString& chain : m_info.chains)
                chips->addWidget(new CommonChip(chain, [] {}));
            layout->addWidget(chipBox, 1);
        } else {
            QLabel* value = plainLabel(lines[i].value, theme.textTheme.bodyMedium, theme.scheme.onSurfaceVariant);
            value->setObjectName(QStringLiteral("detailValue"));
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setWordWrap(true);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            layout->addWidget(value, 1);
        }
        column->addWidget(row);
    }
    // Takes up the spare height, so that a short list of rows stays at the top instead of being
    // spread out.
    column->addStretch(1);
    // The scroll area takes ownership of `content` here; its layout has to be in place before this
    // call for the content to show.
    setWidget(content);
    viewport()->setAutoFillBackground(false);
}

} // namespace velyn

#include "moc_tracker_info_detail_view.cpp"
