#include "client/shell/ProgramVersion.h"
#include "client/shell/UAcesso.h"
#include "client/shell/UMenu.h"
#include "common/uFuncoes.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/Controls.h"
#include "tests/support/MainWindowFixture.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

// Each private slot is a QTest case; a slot with a _data twin runs once per row of that table.
class TestAcesso : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void version_data();
    void version();
    void companies_data();
    void companies();
    void wrongPasswordUpToTheThird();
    void checks_data();
    void checks();
    void enterInPasswordWithEmptyCode();
    void closesOnlyAfterLogin();
    void loginFromMenuRefreshesRights();

private:
    // Shared by every case, with one server and database for the whole run; changes a case makes
    // persist unless init rewrites them.
    ClientEnvironment m_env;
};

namespace {
// Types the operator code and leaves the field with Enter, as a user does.
void typeOperator(TFAcesso &w, const QString &code)
{
    // Focus comes first so the keystrokes land in this field; the Enter is what makes the window
    // look up the operator's companies, as companies() observes.
    auto *field = control<QLineEdit>(&w, "Operador");
    field->setFocus();
    field->clear();
    QTest::keyClicks(field, code);
    QTest::keyClick(field, Qt::Key_Return);
}

void typePasswordAndEnter(TFAcesso &w, const QString &password)
{
    // Enter in the password field runs the login check, even while "Entrar" is disabled (see
    // enterInPasswordWithEmptyCode).
    auto *field = control<QLineEdit>(&w, "Senha");
    field->setFocus();
    field->clear();
    QTest::keyClicks(field, password);
    QTest::keyClick(field, Qt::Key_Return);
}

QStringList items(const QComboBox *combo)
{
    // Texts in combo order, so a mismatch in QCOMPARE prints the whole list; an empty combo gives
    // an empty list.
    QStringList r;
    for (int i = 0; i < combo->count(); ++i)
        r << combo->itemText(i);
    return r;
}
} // namespace

void TestAcesso::initTestCase()
{
    // Set before the environment starts, so the windows created later use it as their default
    // locale.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // A failed start aborts the run, since every case needs the server.
    QVERIFY(m_env.start());
}

void TestAcesso::init()
{
    m_env.reset();
    // The failed-login counter is global and outlives each window; without zeroing it, the
    // third-attempt rule would fire early in later cases.
    loginAttempts() = 0;
    // Restores operator 8's company list and rights, which companies() and checks() overwrite.
    ClientEnvironment::command(QStringLiteral(
        "update USUARIOS set FORNECEDORES = '12', ACESSOS_AUTO = 'XNNXXXXXXX' where CODIGO = 8"));
}

void TestAcesso::version_data()
{
    QTest::addColumn<QString>("serverVersion");
    QTest::addColumn<bool>("updates");
    QTest::addColumn<QString>("refusal"); // the system's reason for not starting the updater; empty: started
    QTest::newRow("same version") << programVersion() << false << "";
    QTest::newRow("newer") << "99.0.0" << true << "";
    // The versions are compared as text, so a trailing space alone counts as newer and triggers
    // the update.
    QTest::newRow("trailing blank") << programVersion() + QLatin1Char(' ') << true << "";
    QTest::newRow("updater missing") << "99.0.0" << true << "arquivo não encontrado";
    QTest::newRow("updater blocked") << "99.0.0" << true << "Acesso negado.";
}

void TestAcesso::version()
{
    QFETCH(QString, serverVersion);
    QFETCH(bool, updates);
    QFETCH(QString, refusal);
    // A non-empty refusal makes the fake launcher fail with that reason instead of recording a
    // start.
    m_env.clientServices.fakeLauncher.refusal = refusal;
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("servidor.ini"));
    {
        // Inner scope so QSettings writes the file on destruction, before the second server reads
        // it.
        QSettings s(ini, QSettings::IniFormat);
        s.setValue(QStringLiteral("Servidor/Versao"), serverVersion);
    }
    // A second server for this case alone, because the version it reports comes from its own
    // config file.
    TestServer ownServer;
    QString error;
    QVERIFY2(
        ownServer.start(TestServer::Backend::Sqlite, error, {QStringLiteral("--config"), serverPath(ini)}),
        qPrintable(error));
    // The version check runs in TFAcesso's constructor, so the module points at the second server
    // only while the window is built.
    m_env.module->setServer(QStringLiteral("127.0.0.1"), ownServer.port());
    // The process list the client will see during the update: one entry it must end and one it
    // must leave.
    m_env.clientServices.fakeProcesses.entries = {{424242, QStringLiteral("Rodarezuror")},
                                                  {434343, QStringLiteral("outro")}};

    ModalWatcher messages;
    TFAcesso w;
    // Switched back at once so later cases talk to the shared server again.
    m_env.module->setServer(QStringLiteral("127.0.0.1"), m_env.server.port());
    m_env.clientServices.fakeProcesses.entries.clear();

    // Same version: no notice, nothing launched and no ending.
    if (!updates) {
        QVERIFY(messages.texts.isEmpty());
        QVERIFY(m_env.clientServices.fakeLauncher.opened.isEmpty());
        QCOMPARE(m_env.clientServices.endings, 0);
        return;
    }
    const QString notice = QStringLiteral("Sistema será atualizado para versão ") + serverVersion;
    // The updater is launched in every updating row; the refusal rows differ only in what follows.
    QCOMPARE(m_env.clientServices.fakeLauncher.opened, QStringList{QStringLiteral("renovex.exe")});
    if (!refusal.isEmpty()) {
        // Which file and why, then this program alone ends: no update runs, the other clients stay.
        const QString file = QDir::toNativeSeparators(
            platform::programPath(QCoreApplication::applicationDirPath(), QStringLiteral("renovex.exe")));
        // The path is native and made from the application directory, e.g. "...\renovex.exe" on
        // Windows, followed by the system's reason.
        QCOMPARE(
            messages.texts,
            (QStringList{notice, QStringLiteral("Não foi possível iniciar o atualizador %1 (%2). O sistema "
                                                "será encerrado; informe o suporte.")
                                     .arg(file, refusal)}));
        QVERIFY(m_env.clientServices.fakeProcesses.ended.isEmpty());
        QCOMPARE(m_env.clientServices.endings, 1);
        return;
    }
    QCOMPARE(messages.texts, QStringList{notice});
    // KillTask, then ApagaProcessos: the client is ended by both; nothing else is touched.
    QCOMPARE(m_env.clientServices.fakeProcesses.ended, (QList<qint64>{424242, 424242}));
    QCOMPARE(m_env.clientServices.endings, 1);
}

void TestAcesso::companies_data()
{
    QTest::addColumn<QString>("operatorCode");
    QTest::addColumn<QString>("companyCodes"); // null: keep the demo value
    QTest::addColumn<QStringList>("companies");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<bool>("canEnter");
    const QString saoLucas = QStringLiteral("12-CLINICA SAO LUCAS");
    const QString vidaLab = QStringLiteral("15-LABORATORIO VIDA");
    // Each code becomes "code-name"; the order of the stored list is kept.
    QTest::newRow("two codes") << "8"
                               << "12,15" << QStringList{saoLucas, vidaLab} << "" << true;
    QTest::newRow("blank after comma") << "8"
                                       << "12, 15" << QStringList{saoLucas, vidaLab} << "" << true;
    QTest::newRow("three demo codes")
        << "7" << QString() << QStringList{saoLucas, vidaLab, "20-ODONTO SORRISO"} << "" << true;
    // A code with no company row still appears, with nothing after the dash.
    QTest::newRow("unknown company keeps its code") << "8"
                                                    << "12,77" << QStringList{saoLucas, "77-"} << "" << true;
    // A blank list and an unknown operator give different texts: this one has no accent and no
    // final period.
    QTest::newRow("empty list") << "8"
                                << "  " << QStringList{} << "Não há empresas definidas para este usuario"
                                << false;
    QTest::newRow("unknown operator")
        << "555" << QString() << QStringList{} << "Não há empresas definidas para este usuário." << false;
    // Eleven digits do not fit a 32-bit int, and the result is the same as for an unknown
    // operator.
    QTest::newRow("code beyond 32 bits") << "99999999999" << QString() << QStringList{}
                                         << "Não há empresas definidas para este usuário." << false;
    QTest::newRow("not a number") << "7 or 1=1" << QString() << QStringList{}
                                  << "Não há empresas definidas para este usuário." << false;
}

void TestAcesso::companies()
{
    QFETCH(QString, operatorCode);
    QFETCH(QString, companyCodes);
    QFETCH(QStringList, companies);
    QFETCH(QString, alert);
    QFETCH(bool, canEnter);
    // A null column keeps init's value "12"; otherwise the list is written quoted into operator
    // 8's row.
    if (!companyCodes.isNull())
        ClientEnvironment::command(QStringLiteral("update USUARIOS set FORNECEDORES = ") +
                                   Aspas(companyCodes) + QStringLiteral(" where CODIGO = 8"));
    ModalWatcher messages;
    TFAcesso w;
    QVERIFY(showActive(&w));
    typeOperator(w, operatorCode);
    QCOMPARE(items(control<QComboBox>(&w, "CBempresa")), companies);
    QCOMPARE(control<QToolButton>(&w, "bOK")->isEnabled(), canEnter);
    // On success the first company is selected and focus moves on to the password.
    if (alert.isEmpty()) {
        QVERIFY(messages.texts.isEmpty());
        QCOMPARE(control<QComboBox>(&w, "CBempresa")->currentIndex(), 0);
        QCOMPARE(w.focusWidget(), control<QLineEdit>(&w, "Senha"));
    } else {
        QCOMPARE(messages.texts, QStringList{alert});
        // On failure the operator field is cleared and focused again for a new code.
        QCOMPARE(control<QLineEdit>(&w, "Operador")->text(), QString());
        QCOMPARE(w.focusWidget(), control<QLineEdit>(&w, "Operador"));
    }
}

void TestAcesso::wrongPasswordUpToTheThird()
{
    ModalWatcher messages;
    TFAcesso w;
    QVERIFY(showActive(&w));
    typeOperator(w, QStringLiteral("7"));
    // Three wrong passwords for an existing operator: the first two ask for a retry, the third
    // ends the program once, and the dialog is rejected.
    for (int i = 0; i < 3; ++i)
        typePasswordAndEnter(w, QStringLiteral("errada"));
    QCOMPARE(messages.texts, (QStringList{QStringLiteral("Senha incorreta, tente novamente."),
                                          QStringLiteral("Senha incorreta, tente novamente."),
                                          QStringLiteral("Senha incorreta.")}));
    QCOMPARE(m_env.clientServices.endings, 1);
    QCOMPARE(loginAttempts(), 3);
    QCOMPARE(w.focusWidget(), control<QLineEdit>(&w, "Senha"));
    QCOMPARE(w.result(), int(QDialog::Rejected));
}

void TestAcesso::checks_data()
{
    QTest::addColumn<QString>("operatorCode");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("company");
    QTest::addColumn<int>("computerDays");
    QTest::addColumn<QString>("rights"); // null: keep the demo value of operator 8
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("entersProgram");
    QTest::newRow("success") << "7"
                             << "ana123"
                             << "12" << 0 << QString() << "" << true;
    // Accepted in capitals: the password check ignores case.
    QTest::newRow("password in capitals") << "7"
                                          << "ANA123"
                                          << "12" << 0 << QString() << "" << true;
    // Accepted with an extra character: the row name says only six characters are compared.
    QTest::newRow("seven characters compared on six") << "7"
                                                      << "ana1234"
                                                      << "12" << 0 << QString() << "" << true;
    QTest::newRow("code of four digits") << "1234"
                                         << "diana"
                                         << "15" << 0 << QString() << "" << true;
    QTest::newRow("blocked operator") << "9"
                                      << "carlos"
                                      << "12" << 0 << QString() << "Usuario Bloqueado" << false;
    // A rights string whose first position is blank refuses operator 8 even with the right
    // password.
    QTest::newRow("without right 1") << "8"
                                     << "bruno"
                                     << "12" << 0 << " XX"
                                     << "Usuario não autorizado para este sistema" << false;
    // A computer date one day off, either way, gives the date message; "DATA" is expanded in
    // checks().
    QTest::newRow("computer a day ahead") << "7"
                                          << "ana123"
                                          << "12" << 1 << QString() << "DATA" << false;
    QTest::newRow("computer a day behind") << "7"
                                           << "ana123"
                                           << "12" << -1 << QString() << "DATA" << false;
    // Company 20 is listed for operator 7 but refused at login.
    QTest::newRow("inactive company") << "7"
                                      << "ana123"
                                      << "20" << 0 << QString() << "Empresa Inativa. Acesso Negado" << false;
}

void TestAcesso::checks()
{
    QFETCH(QString, operatorCode);
    QFETCH(QString, password);
    QFETCH(QString, company);
    QFETCH(int, computerDays);
    QFETCH(QString, rights);
    QFETCH(QString, message);
    QFETCH(bool, entersProgram);
    // Written on every row; a null column writes the same value init uses.
    ClientEnvironment::command(QStringLiteral("update USUARIOS set ACESSOS_AUTO = ") +
                               Aspas(rights.isNull() ? QStringLiteral("XNNXXXXXXX") : rights) +
                               QStringLiteral(" where CODIGO = 8"));
    // Pins the client's date relative to today; 0 keeps it equal to the server date that the
    // success branch expects.
    m_env.clientServices.pinnedToday = QDate::currentDate().addDays(computerDays);

    ModalWatcher messages;
    TFAcesso w;
    QVERIFY(showActive(&w));
    typeOperator(w, operatorCode);
    // Matching on "12-" rather than "12" so a code cannot hit another code that starts with the
    // same digits.
    const int index =
        control<QComboBox>(&w, "CBempresa")->findText(company + QLatin1Char('-'), Qt::MatchStartsWith);
    QVERIFY(index >= 0);
    control<QComboBox>(&w, "CBempresa")->setCurrentIndex(index);
    typePasswordAndEnter(w, password);

    if (entersProgram) {
        QVERIFY(messages.texts.isEmpty());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(w.Tag, 1);
        QCOMPARE(loginState().CodUsuario, operatorCode.toInt());
        QCOMPARE(loginState().CodEmpresa, company);
        QVERIFY(!loginState().NomeUsuario.isEmpty());
        QVERIFY(!loginState().NomeEmpresa.isEmpty());
        QCOMPARE(loginState().DataServidor, QDate::currentDate());
        QCOMPARE(m_env.clientServices.endings, 0);
        return;
    }
    if (message == QStringLiteral("DATA"))
        message = QStringLiteral("Data do seu computador esta diferente do servidor\rData do Servidor: ") +
                  QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(messages.texts, QStringList{message});
    // Every refusal ends the program exactly once and never accepts the dialog.
    QCOMPARE(m_env.clientServices.endings, 1);
    QVERIFY(w.result() != int(QDialog::Accepted));
}

void TestAcesso::enterInPasswordWithEmptyCode()
{
    ModalWatcher messages;
    TFAcesso w;
    QVERIFY(showActive(&w));
    typeOperator(w, QString());
    QVERIFY(!control<QToolButton>(&w, "bOK")->isEnabled());
    QVERIFY(messages.texts.isEmpty());
    // Enter in the password runs the check even with "Entrar" disabled; the code becomes 000.
    typePasswordAndEnter(w, QStringLiteral("x"));
    // The empty code is padded to three digits before the check, which then fails as a wrong
    // password.
    QCOMPARE(control<QLineEdit>(&w, "Operador")->text(), QStringLiteral("000"));
    QCOMPARE(messages.texts, QStringList{QStringLiteral("Senha incorreta, tente novamente.")});
    QCOMPARE(loginAttempts(), 1);
}

void TestAcesso::closesOnlyAfterLogin()
{
    TFAcesso w;
    QVERIFY(showActive(&w));
    // close() is refused and Escape is ignored until a login succeeds, so the window stays up.
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(w.isVisible());
}

void TestAcesso::loginFromMenuRefreshesRights()
{
    MainWindowFixture mainWindow;
    TFMenu &menu = mainWindow.window;
    // Sets up a login as operator 7 with 99 rights, so bAutorizacao starts enabled.
    loginState().CodUsuario = 7;
    loginState().NomeUsuario = QStringLiteral("ANA PAULA SOUZA");
    loginState().AcessosUsuario = QString(99, QLatin1Char('X'));
    menu.showOperator();
    menu.AplicaAcessos();
    QVERIFY(control<QToolButton>(&menu, "bAutorizacao")->isEnabled());
    // Operator 8's rights are cut to five positions, so the buttons this case checks end up
    // disabled after the second login.
    ClientEnvironment::command(QStringLiteral("update USUARIOS set ACESSOS_AUTO = 'XNNXX' where CODIGO = 8"));

    // The login window opens modally from "Login"; operator 8 logs in there.
    ModalWatcher unexpected;
    // Runs inside the login window that the click below opens modally; the click returns only
    // after that window closes.
    ModalAnswer::onNext([](QWidget *window) {
        auto &w = *static_cast<TFAcesso *>(window);
        typeOperator(w, QStringLiteral("8"));
        typePasswordAndEnter(w, QStringLiteral("bruno"));
    });
    QTest::mouseClick(control<QToolButton>(&menu, "JvXPButton24"), Qt::LeftButton);
    // The menu re-reads rights and the operator panel after the login, without a restart.
    QCOMPARE(loginState().CodUsuario, 8);
    QVERIFY(!control<QToolButton>(&menu, "bAutorizacao")->isEnabled());
    QVERIFY(!control<QToolButton>(&menu, "bRelatorio")->isEnabled());
    QCOMPARE(menu.panelText(1), QStringLiteral("8 - BRUNO LIMA"));
    QCOMPARE(unexpected.texts, QStringList{});
}

// QTEST_MAIN creates the QApplication the widgets need and runs the slots in declaration order.
QTEST_MAIN(TestAcesso)
#include "tst_acesso.moc"
