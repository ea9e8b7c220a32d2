#pragma once

#include <QByteArray>

// A throw-away certificate authority and a server certificate it signed for 127.0.0.1 and localhost,
// made afresh at every start, in PEM form.
struct TestCertificates {
    QByteArray caCertificate;
    QByteArray serverCertificate;
    QByteArray serverKey;
};

// Fails with std::runtime_error when the crypto library refuses.
TestCertificates makeTestCertificates();
