#pragma once

#include "UrelAncestral.h"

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

    static const QString secao;
    static const QString titulo;
    static const QString colunas;

    void FormShow() override;
    void BconfigClick() override;
    void BokClick() override;
    bool FormCanResize() override { return true; }

    // SQL of the period's authorizations and of the card user lookups; values enter quoted, the dependent
    // as an integer.
    static QString sqlAutorizacoes(const QString &empresa, const QDate &inicio, const QDate &fim);
    static QString sqlTitular(const QString &franquia, const QString &codigo, const QString &via);
    static QString sqlDependente(qint32 dependente, const QString &franquia, const QString &codigo);
    // The card text of a row: the holder's number with the issuer prefix, or franchise/code-dependent.
    static QString textoCartao(const QString &franquia, const QString &cartao, const QString &codigo,
                               qint32 dependente);
    static QString linhaCorpo(const QString &data, const QString &hora, const QString &cartao,
                              const QString &autorizacao, const QString &procedimento, const QString &medico);

    // How many name lookups the last run sent (one per card).
    int consultasDeNome() const { return m_consultasNome; }

private:
    QString nomeDoUsuario();

    std::unique_ptr<Ui::EntradasRelAutorizacoes> m_entradas;
    // Card user names of the running report, by card: the same card is looked up once per run.
    QHash<QString, QString> m_nomes;
    int m_consultasNome = 0;
};
