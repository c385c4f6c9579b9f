#include "smsdelivery.h"

#include "booking/compositionstate.h"
#include "booking/placeholders.h"
#include "booking/worktables.h"
#include "editor/itinerarysession.h"
#include "refdata/da.h"

namespace trov {

namespace {

// Removes blanks and control characters (line breaks included) at both ends.
QString TrimBlanksAndControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QString MessageBoxText(ItinerarySession& workspace, const QString& key) {
    return workspace.errorPrefix() + QStringLiteral("->") + workspace.language().message(key);
}

} // namespace

QString DecodeHtmlEntities(const QString& text) {
    QString result = text;
    result.replace(QStringLiteral("&amp;"), QStringLiteral("&"), Qt::CaseInsensitive);
    result.replace(QStringLiteral("&lt;"), QStringLiteral("<"), Qt::CaseInsensitive);
    result.replace(QStringLiteral("&gt;"), QStringLiteral(">"), Qt::CaseInsensitive);
    result.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "), Qt::CaseInsensitive);
    result.replace(QStringLiteral("&quot;"), QStringLiteral("\""), Qt::CaseInsensitive);
    // The apostrophe as the placeholder values write it (HtmlEscaped).
    result.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    return result;
}

QString CollectMobileNumbers(const QString& bookingReply) {
    const QString open = QStringLiteral("<Phone>");
    const QString close = QStringLiteral("</Phone>");
    QStringList numbers;
    qsizetype pos = bookingReply.indexOf(open);
    while (pos >= 0) {
        const qsizetype start = pos + open.size();
        const qsizetype end = bookingReply.indexOf(close, start);
        const QString element =
            end < 0 ? bookingReply.mid(start) : bookingReply.mid(start, end - start);
        const qsizetype prefix = element.indexOf(QStringLiteral("09"));
        if (prefix >= 0) {
            QString number = QStringLiteral("09");
            for (const QChar c : QStringView(element).mid(prefix + 2, 8))
                if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                    number += c;
            if (number.size() == 10)
                numbers.append(number);
        }
        pos = bookingReply.indexOf(open, end < 0 ? start : end + close.size());
    }
    return numbers.join(QLatin1Char(','));
}

QString ReadTerminalIdentifier(const QString& reply) {
    if (!reply.startsWith(QLatin1String("The Terminal Identifier is")))
        return {};
    return reply.mid(27, 6);
}

QString ReadPseudoCityCode(const QString& reply) {
    if (reply.size() < 5 || reply.at(4) != QLatin1Char('/'))
        return {};
    return QString(QLatin1Char('0') + reply.left(4).trimmed()).right(4);
}

QString SmsTemplateNumber(const QString& lang, const QString& kind) {
    if (lang == QLatin1String("c") && kind == QLatin1String("1"))
        return QStringLiteral("801");
    if (lang == QLatin1String("c") && kind == QLatin1String("2"))
        return QStringLiteral("802");
    if (lang == QLatin1String("e") && kind == QLatin1String("1"))
        return QStringLiteral("803");
    if (lang == QLatin1String("e") && kind == QLatin1String("2"))
        return QStringLiteral("804");
    return {};
}

QString BuildSmsText(Da& da, const CompositionState& state, const WorkTables& tables) {
    RefRow templates = da.templateNumbered(state.currentTemplate);
    if (!templates)
        templates = da.firstTemplate();
    const QString smsNumber = SmsTemplateNumber(templates.text(QStringLiteral("lang")),
                                                templates.text(QStringLiteral("kind")));
    if (const RefRow sms = smsNumber.isEmpty() ? RefRow() : da.templateNumbered(smsNumber))
        templates = sms;

    const QChar cr(u'\r');
    QString header = TrimBlanksAndControls(templates.text(QStringLiteral("header"))) + cr;
    const QString detail = TrimBlanksAndControls(templates.text(QStringLiteral("detail"))) + cr;
    QString footer = TrimBlanksAndControls(templates.text(QStringLiteral("footer")));

    const QString& language = state.itineraryLanguage;
    ApplyPlaceholderList(header, state.GlobalList, language);
    ApplyPlaceholderList(footer, state.GlobalList, language);
    QString segments;
    const WorkTable& air = tables.tbAirInfo;
    for (int row = 0; row < air.rowCount(); ++row) {
        QString copy = detail;
        ApplyPlaceholderList(copy, air.list(row), language);
        segments += copy;
    }

    QString text = DecodeHtmlEntities(header + segments + footer);
    text.replace(kColumnFiller, QLatin1Char(' '));
    text.replace(QStringLiteral("<BR>"), QString(cr), Qt::CaseInsensitive);
    return text;
}

void SmsDelivery::send(ItinerarySession& workspace) {
    if (!m_sender) {
        try {
            m_sender = m_factory.create(QString::fromLatin1(kProgId));
        } catch (const std::exception&) {
            m_sender.reset();
        }
        if (!m_sender)
            throw SmsNotSent({MessageBoxText(workspace, QStringLiteral("SmsNoInstall"))});
    }

    HostSession& host = workspace.host();
    bool signInRequired = false;
    if (m_terminalIdentifier.isEmpty()) {
        m_terminalIdentifier = ReadTerminalIdentifier(host.SendTerminalEntry(QStringLiteral("+J")));
        signInRequired = host.signInRequired();
    }
    if (m_pseudoCityCode.isEmpty()) {
        m_pseudoCityCode = ReadPseudoCityCode(host.SendTerminalEntry(QStringLiteral("C*")));
        signInRequired = signInRequired || host.signInRequired();
    }

    QStringList missing;
    if (signInRequired)
        missing.append(HostSession::kSignInMessage);
    if (m_terminalIdentifier.isEmpty())
        missing.append(MessageBoxText(workspace, QStringLiteral("NoGTID")));
    if (m_pseudoCityCode.isEmpty())
        missing.append(MessageBoxText(workspace, QStringLiteral("NoPCC")));
    if (!missing.isEmpty())
        throw SmsNotSent(missing);

    // A property the object refuses ends the setting; the window opens all the same.
    try {
        m_sender->setProperty(QStringLiteral("usrid"), m_terminalIdentifier);
        m_sender->setProperty(QStringLiteral("pcc"), m_pseudoCityCode);
        m_sender->setProperty(QStringLiteral("body"),
                              BuildSmsText(workspace.da(), workspace.state(), workspace.tables()));
        m_sender->setProperty(QStringLiteral("SendTo"),
                              CollectMobileNumbers(workspace.state().lastBookingReply));
        m_sender->setProperty(QStringLiteral("subject"), QStringLiteral("行程表"));
        m_sender->setProperty(QStringLiteral("email"),
                              workspace.da().company().text(QStringLiteral("cmp_email")));
    } catch (const std::exception&) {
    }
    m_sender->callMethod(QStringLiteral("Show"));
}

} // namespace trov
