#include <gmock/gmock.h>

#include "desk/mask/LineFeed.h"
#include "desk/mask/MaskText.h"

namespace kaveldesk {
namespace {

std::string masked(const std::string& text, Pseudonyms* pseudonyms) {
    MaskCounts counts;
    learnValues(text, pseudonyms);
    return maskText(text, KnownValues(*pseudonyms), pseudonyms, &counts);
}

struct Row {
    const char* text;
    const char* masked;
};

// A value that stays is personal data given away; an evidence that goes is a cause not found.
TEST(MaskText, MasksValuesInTheirContexts) {
    constexpr Row kRows[] = {
            {"from Jane.Doe@example.org to jane.doe@EXAMPLE.org", "from mail-1 to mail-1"},
            {"Account {name=jane, type=com.example}, Account {name=j@example.org, type=x}",
             "Account {name=account-1, type=com.example}, Account {name=mail-1, type=x}"},
            {"UserInfo{0:Jane Doe:c13} UserInfo{10:Owner:13}",
             "UserInfo{0:account-1:c13} UserInfo{10:Owner:13}"},
            {"dial +49 (170) 555-12345, again +4917055512345", "dial phone-1, again phone-1"},
            {"msisdn=017055512345;tel:110220330", "msisdn=phone-1;tel:phone-2"},
            {"mImei=356938035643809, meid: A1000012345678", "mImei=imei-1, meid: imei-2"},
            {"slot 0 356938035643809 ready", "slot 0 imei-1 ready"},
            {R"({\"imsi\":\"262011234567890\"})", R"({\"imsi\":\"imsi-1\"})"},
            {"iccId=89490200001234567890 fullIccId", "iccId=iccid-1 fullIccId"},
            {"[ro.serialno]: [R58M123ABC] usb R58M123ABC_x xR58M123ABC /dev/R58M123ABC/0",
             "[ro.serialno]: [serial-1] usb R58M123ABC_x xR58M123ABC /dev/serial-1/0"},
            {"androidboot.serialno=0a1b2c3d root=/dev", "androidboot.serialno=serial-1 root=/dev"},
            {"Serial\t\t: 12345678abcdef", "Serial\t\t: serial-1"},
            {"BSSID: 94:B4:0F:12:34:5a, mac=94b40f12345a", "BSSID: mac-1, mac=mac-2"},
            {"at www.example.org/142.250.27.188:5228", "at host-1/ip-1:5228"},
            {"inet 192.168.1.7/24 brd 192.168.1.255", "inet ip-1/24 brd ip-2"},
            {"inet6 fe80::a1b2:c3ff:fed4:e5f6/64 2001:DB8::1 2001:db8::1",
             "inet6 ip-1/64 ip-2 ip-2"},
            {R"(SSID: "Doe's home", BSSID)", R"(SSID: "ssid-1", BSSID)"},
            {"Trying to associate with SSID 'Doe home'", "Trying to associate with SSID 'ssid-1'"},
            {"SSID: Doe home, BSSID: x, ssid=DoeHome", "SSID: ssid-1, BSSID: x, ssid=ssid-2"},
            {R"(configKey="DoeHome"WPA_PSK)", R"(configKey="ssid-1"WPA_PSK)"},
            {"Location[gps 52.520008,13.404954 hAcc=5]", "Location[gps position-1 hAcc=5]"},
            {"lat=52.520008, lon=13.404954; mCi=12345678",
             "lat=position-1, lon=position-2; mCi=position-3"},
            {"Authorization: Bearer abcdef123456", "Authorization: Bearer token-1"},
            {"eyJhbGciOiJI.eyJzdWIiOiIx.c2lnbmF0dXJl", "token-1"},
            {R"(password="my pass word", passwd=x1)", R"(password="token-1", passwd=token-2)"},
            {"?access_token=a1B2c3D4e5F6g7H8i9J0&x=1", "?access_token=token-1&x=1"},
            {"https://jane:pw@files.example.org:8443/a", "https://token-1@host-1:8443/a"},
            {"Unable to resolve host \"api.example.org\": at api.example.org",
             "Unable to resolve host \"host-1\": at host-1"},
            {"[net.hostname]: [android-1f2e]", "[net.hostname]: [host-1]"},
            {"access_token=ya29.a0AfB1c2D3e4 id_token=a1b2c3.d4e5f6",
             "access_token=token-1 id_token=token-2"},
            {"Cookie: a=1; sid=abc123; b=; t=xyz789; x",
             "Cookie: a=1; sid=token-1; b=; t=token-2; x"},
            {"Set-Cookie: sid=abc123; Path=/main", "Set-Cookie: sid=token-1; Path=/main"},
            {"dns 8.8.8.8, to 1.2.3.4 2.0.1.3:53", "dns ip-1, to ip-2 ip-3:53"},
            {"ghp_abcdefghij0123456789 AKIAABCDEFGHIJ234567 xoxb-1234567890-ab",
             "token-1 token-2 token-3"},
            {"from AA-BB-CC-DD-EE-FF", "from mac-1"},
            {"lat/lng: (52.520008,13.404954)", "lat/lng: (position-1)"},
            {"lat=52.52, lon=13.40", "lat=position-1, lon=position-2"},
            {"iccid 89490200001234567890 msisdn 4917055512345", "iccid iccid-1 msisdn phone-1"},
            {R"(SSID: "Cafe \"X\" net", x)", R"(SSID: "ssid-1", x)"},
            {"phone: 0170-1234567, dev-94:B4:0F:12:34:5a-1", "phone: phone-1, dev-mac-1-1"},
            {"no newline in \xff\xfe 10.1.2.3 \x01", "no newline in \xff\xfe ip-1 \x01"},
    };
    for (const Row& row : kRows) {
        Pseudonyms pseudonyms;
        EXPECT_EQ(masked(row.text, &pseudonyms), row.masked);
        // A masked copy stays as it is if it is masked again.
        EXPECT_EQ(masked(row.masked, &pseudonyms), row.masked);
    }
}

TEST(MaskText, LeavesEvidence) {
    constexpr const char* kRows[] = {
            "11-22 01:18:00.123  1000  1234  1301 E ActivityManager: ANR in com.example.app "
            "(com.example.app/.Main)",
            "  #00 pc 00000000000a1b2c  /system/lib64/libc.so (abort+164) (BuildId: "
            "d4380cc36905e4b1b1a8fd7f4d1b2c3a)",
            "  at com.example.app.Main.onCreate(Main.java:35)",
            "Linux version 5.10.198-android13-4 (build-user@build-host) #1 SMP",
            "Build fingerprint: 'maker/phone/phone:14/UP1A.231005.007/1.2.3.4:user/release-keys'",
            "[ro.build.version.incremental]: [1.2.3.4] versionName=1.2.3.4 v1.2.3.4 lib-1.2.3.4.so "
            "Chrome/99.0.44.51",
            "android.hardware.power@1.0-service.xyz /vendor/lib64/android.hardware.power@1.0.so",
            "kavel_anr_com.example.app@0123456789abcdef@V14.0.beta@2026-11-22-01-18-00-123.tar.gz",
            "mToken=Token{4f3a ActivityRecord{a1b2 u0 com.example.app/.Main t12}} "
            "token=android.os.BinderProxy@3a4b5c6",
            "token=0xb400007a1b2c3d4e key=com.example.app.SomeLongServiceName2 mPassword=null",
            "SHA1: 94:B4:0F:12:34:5A:94:B4:0F:12:34:5A:94:B4:0F:12:34:5A 00:00:00:00:00:00",
            "std::vector<a::b> art::Thread::Run node::Add c1::d2 ::1 127.0.0.1 0.0.0.0 "
            "255.255.255.0",
            "2022-01-02 11:20:07.171997 +1000 93469 39347 E AppTag",
            "when=+1d2h3m, +123456789ms, pc+1234567890, elapsed 351234567890123 ns "
            "1763773080123456789",
            "0x7f00112233445566 [  123.456789] pid 12345 uid 10123 u0_a123 serial=1234567 serial: "
            "converter",
            "avg lat=12.34567 ms; http://schemas.android.com/apk/res mCi=2147483647 SSID: <unknown "
            "ssid>",
            R"(<cert index="4" key="3082036e30820256a003020102020450f4c4a5300d06092a864886f70d0101" />)",
            "server=com.example.Service host=localhost account_name=root imei=null",
            "wcn 2.0.1.3 libssl 3.0.12.1, libfoo 1.2.3.4; offset +1234567890",
            "26-11-22-01-18-00 uuid 12345678-ab-cd-ef-01-23-45 lat=52.52 ms",
            "ssid-3 of mail-1",
    };
    for (const char* text : kRows) {
        Pseudonyms pseudonyms;
        EXPECT_EQ(masked(text, &pseudonyms), text);
    }
}

// The cut must not leave a half of a value, and the next line is whole again.
TEST(LineFeed, CutsLongLinesOff) {
    std::string all;
    LineFeed lines([&](std::string_view piece) { all += piece; });
    const std::string half = "start " + std::string(LineFeed::kMaxLine / 2, 'x');
    for (const std::string& block :
         {std::string("a\nb"), std::string("c\n"), half, half, half, std::string("\nend")}) {
        lines.add(block);
    }
    lines.end();
    const size_t cut = 2 * half.size() + LineFeed::kMaxLine / 2 - (half.size() + 6);
    EXPECT_EQ(lines.leftOut(), cut + 6);
    EXPECT_EQ(all, "a\nbc\n" + half + "start [" + std::to_string(cut + 6) +
                           " bytes of a long line left out]\nend");
}

TEST(LineFeed, CutsAtTheEndOfTheStream) {
    std::string all;
    LineFeed lines([&](std::string_view piece) { all += piece; });
    lines.add(std::string(LineFeed::kMaxLine + 1, 'x'));
    lines.end();
    EXPECT_EQ(all, "[4194305 bytes of a long line left out]");
}

}  // namespace
}  // namespace kaveldesk
