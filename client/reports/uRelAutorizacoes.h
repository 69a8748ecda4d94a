#pragma once

#include "client/reports/UrelAncestral.h"

#include <QDate>
#include <QHash>
#include <memory>

namespace Ui {
class EntradasRelAutorizacoes;
}

// The authorizations report: the login company's authorizations of a period, one line each in date and time
// order, optionally the card user's name under each, and the total.
class TFrelAutorizacoes : public TFrelAncestral
{
    Q_OBJECT
public:
    explicit TFrelAutorizacoes(QWidget *parent = nullptr);
    ~TFrelAutorizacoes() override;

    // Section of Relatorios.ini, header text 1 (also the job's title) and header text 3 (column titles).
    static const QString kSection;
    static const QString kTitle;
    static const QString kColumnTitles;

    void FormShow() override;
    void BconfigClick() override;
    void BokClick() override;
    bool FormCanResize() override { return true; }

    // SQL of the period's authorizations, and of the card users' names of the same authorizations: one row
    // per holder card (C_FRANQUIA, C_CODIGO, C_VIA, CD_DEPENDENTE 0) or dependent (C_VIA empty), with NOME.
    // Values enter quoted.
    static QString sqlAuthorizations(const QString &company, const QDate &from, const QDate &to);
    static QString sqlPeriodNames(const QString &company, const QDate &from, const QDate &to);
    // The card text of a row: the holder's number with the issuer prefix, or franchise/code-dependent.
    static QString cardText(const QString &franchise, const QString &card, const QString &code,
                            qint32 dependent);
    static QString bodyLine(const QString &date, const QString &time, const QString &card,
                            const QString &authorization, const QString &procedure,
                            const QString &professional);

    // How many name queries the last run sent (one for the period when names are printed).
    int nameQueries() const { return m_nameQueries; }

private:
    void loadNames(const QString &company, const QDate &from, const QDate &to);
    QString userName();

    std::unique_ptr<Ui::EntradasRelAutorizacoes> m_inputs;
    // Card user names of the running report, by card (cardKey).
    QHash<QString, QString> m_names;
    int m_nameQueries = 0;
};
