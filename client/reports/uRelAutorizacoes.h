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

    static const QString secao;
    static const QString titulo;
    static const QString colunas;

    void FormShow() override;
    void BconfigClick() override;
    void BokClick() override;
    bool FormCanResize() override { return true; }

    // SQL of the period's authorizations, and of the card users' names of the same authorizations: one row
    // per holder card (C_FRANQUIA, C_CODIGO, C_VIA, CD_DEPENDENTE 0) or dependent (C_VIA empty), with NOME.
    // Values enter quoted.
    static QString sqlAutorizacoes(const QString &empresa, const QDate &inicio, const QDate &fim);
    static QString sqlNomesDoPeriodo(const QString &empresa, const QDate &inicio, const QDate &fim);
    // The card text of a row: the holder's number with the issuer prefix, or franchise/code-dependent.
    static QString textoCartao(const QString &franquia, const QString &cartao, const QString &codigo,
                               qint32 dependente);
    static QString linhaCorpo(const QString &data, const QString &hora, const QString &cartao,
                              const QString &autorizacao, const QString &procedimento, const QString &medico);

    // How many name queries the last run sent (one for the period when names are printed).
    int consultasDeNome() const { return m_consultasNome; }

private:
    void carregaNomes(const QString &empresa, const QDate &inicio, const QDate &fim);
    QString nomeDoUsuario();

    std::unique_ptr<Ui::EntradasRelAutorizacoes> m_entradas;
    // Card user names of the running report, by card (chaveCartao).
    QHash<QString, QString> m_nomes;
    int m_consultasNome = 0;
};
