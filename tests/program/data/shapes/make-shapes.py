#!/usr/bin/python3
"""Writes the bar files of the reader's cases in tests/program/cases.py: the same twelve
bars in the shapes that terminals, brokers, exchanges, data sites and
spreadsheets export, and plainly (plain.csv). Run it from this folder."""
from datetime import datetime, timedelta, timezone

# Open, High, Low, Close, Volume; the prices as text, so each shape writes
# exactly the digits that plain.csv writes.
BARS = [
    ("10.00", "12.00", "8.00", "11.00", 1000),
    ("10.89", "11.41", "10.13", "10.19", 2694),
    ("9.95", "10.85", "9.78", "10.12", 3460000),
    ("10.08", "10.15", "8.88", "9.22", 1870906),
    ("9.30", "9.95", "9.01", "9.90", 2500000000),
    ("9.90", "10.40", "9.75", "10.33", 1500),
    ("10.33", "10.50", "9.60", "9.71", 120000),
    ("9.71", "9.80", "9.02", "9.10", 45000),
    ("9.10", "9.66", "9.05", "9.60", 7300),
    ("9.60", "10.20", "9.55", "10.11", 880),
    ("10.11", "10.17", "9.70", "9.75", 15000),
    ("9.75", "10.02", "9.50", "10.00", 9999),
]
DAYS = [datetime(2024, 1, 2) + timedelta(days=i + (i // 5) * 2) for i in range(len(BARS))]  # weekdays


def write(name, text, encoding="utf-8", newline="\n"):
    with open(name, "w", encoding=encoding, newline="") as out:
        out.write(text.replace("\n", newline))


def comma_decimal(price):
    return price.replace(".", ",")


def dotted(volume):
    return f"{volume:,}".replace(",", ".")


def suffixed(volume):
    for size, suffix in ((10**9, "B"), (10**6, "M"), (10**3, "K")):
        if volume >= size and (volume * 100) % size == 0:
            return f"{volume / size:.2f}{suffix}"
    return f"{volume:,}"


rows = list(zip(DAYS, BARS))
write("plain.csv", "Date,Open,High,Low,Close,Volume\n" +
      "".join(f"{d:%Y-%m-%d},{o},{h},{l},{c},{v}\n" for d, (o, h, l, c, v) in rows))

# Chinese column names, other columns beside, UTF-8 and GBK.
zh = "日期,开盘,最高,最低,收盘,成交量,成交额,涨跌幅\n" + "".join(
    f"{d:%Y-%m-%d},{o},{h},{l},{c},{v},{v * 10},0.5%\n" for d, (o, h, l, c, v) in rows)
write("zh-utf8.csv", zh)
write("zh-gbk.csv", zh.replace("开盘", "开盘价").replace("收盘", "收盘价").replace("-", "/"), encoding="gbk")

# A spreadsheet's "Unicode text": UTF-16 with a byte-order mark, tabs, CRLF.
write("spreadsheet-utf16.txt", "\ufeffDate\tOpen\tHigh\tLow\tClose\tVolume\n" + "".join(
    f"{d:%Y-%m-%d}\t{o}\t{h}\t{l}\t{c}\t{v}\n" for d, (o, h, l, c, v) in rows), encoding="utf-16-le", newline="\r\n")

# A Chinese terminal's export: GBK, tabs, a title line, a data-source line.
write("terminal-tdx.txt", "600519 贵州茅台 日线 前复权\n日期\t开盘\t最高\t最低\t收盘\t成交量\t成交额\n" + "".join(
    f"{d:%Y/%m/%d}\t{o}\t{h}\t{l}\t{c}\t{v}\t{v * 10}\n" for d, (o, h, l, c, v) in rows) + "数据来源:通达信\n",
    encoding="gbk", newline="\r\n")

# A trading terminal's export: <DATE> style, tabs, a date and a time column,
# tick volume beside the real one.
write("terminal-mt.csv", "<DATE>\t<TIME>\t<OPEN>\t<HIGH>\t<LOW>\t<CLOSE>\t<TICKVOL>\t<VOL>\t<SPREAD>\n" + "".join(
    f"{d:%Y.%m.%d}\t09:30:00\t{o}\t{h}\t{l}\t{c}\t{i + 1}\t{v}\t2\n" for i, (d, (o, h, l, c, v)) in enumerate(rows)))

# A data site's export: quoted fields, Price for the close, Vol. with K/M/B
# and thousands commas, month-first dates, rows without trading.
site = ['"Date","Price","Open","High","Low","Vol.","Change %"']
for i, (d, (o, h, l, c, v)) in enumerate(reversed(rows)):
    site.append(f'"{d:%m/%d/%Y}","{c}","{o}","{h}","{l}","{suffixed(v)}","0.10%"')
    if i == 3:
        site.append(f'"{d - timedelta(days=1):%m/%d/%Y}","-","-","-","-","-",""')
    if i == 7:
        site.append(f'"{d - timedelta(days=1):%m/%d/%Y}","null","NaN","null","null","",""')
write("datasite.csv", "\n".join(site) + "\n")

# An exchange's file without a header: YYYYMMDD, open interest at the end.
write("exchange-headerless.csv", "".join(
    f"{d:%Y%m%d},{o},{h},{l},{c},{v},17\n" for d, (o, h, l, c, v) in rows))

write("newest-first.csv", "Date,Open,High,Low,Close,Volume\n" +
      "".join(f"{d:%Y-%m-%d},{o},{h},{l},{c},{v}\n" for d, (o, h, l, c, v) in reversed(rows)))

write("compact-dates.csv", "Date,Open,High,Low,Close,Volume\n" +
      "".join(f"{d:%Y%m%d},{o},{h},{l},{c},{v}\n" for d, (o, h, l, c, v) in rows))

write("unix-ms.csv", "Timestamp,Open,High,Low,Close,Volume\n" + "".join(
    f"{int(d.replace(tzinfo=timezone.utc).timestamp()) * 1000 + 250},{o},{h},{l},{c},{v}\n"
    for d, (o, h, l, c, v) in rows))

# German: other names (--columns; ASCII, as a Windows command line passes
# only its code page), day-first dates, decimal commas and
# thousands dots.
write("german.csv", "Datum;Eroeffnung;Hoch;Tief;Schluss;Volumen\n" + "".join(
    f"{d:%d.%m.%Y};{comma_decimal(o)};{comma_decimal(h)};{comma_decimal(l)};{comma_decimal(c)};{dotted(v)}\n"
    for d, (o, h, l, c, v) in rows))

# Intraday, month first with AM/PM: every date reads either way.
minutes = [datetime(2024, 1, 2, 10, 0) + timedelta(minutes=30 * i) for i in range(len(BARS))]
write("us-ampm.csv", "Datetime,Open,High,Low,Close,Volume\n" + "".join(
    f"{t:%m/%d/%Y} {t:%I:%M %p},{o},{h},{l},{c},{v}\n" for t, (o, h, l, c, v) in zip(minutes, BARS)))

# ISO times with zones: the same instants in three zones.
zoned = []
for i, (t, (o, h, l, c, v)) in enumerate(zip(minutes, BARS)):
    stamp = ["%Y-%m-%dT%H:%M:%SZ", "%Y-%m-%dT%H:%M:%S+08:00", "%Y-%m-%d %H:%M:%S.123-05:00"][i % 3]
    shift = [0, 8, -5][i % 3]
    zoned.append(f"{(t + timedelta(hours=shift)).strftime(stamp)},{o},{h},{l},{c},{v}\n")
write("zones.csv", "Time,Open,High,Low,Close,Volume\n" + "".join(zoned))

write("cr-only.csv", "Date,Open,High,Low,Close,Volume\n" +
      "".join(f"{d:%Y-%m-%d},{o},{h},{l},{c},{v}\n" for d, (o, h, l, c, v) in rows), newline="\r")

write("tick-volume.csv", "Date,Open,High,Low,Close,Tick Volume\n" +
      "".join(f"{d:%Y-%m-%d},{o},{h},{l},{c},{v}\n" for d, (o, h, l, c, v) in rows))

write("date-and-datetime.csv", "Date,Datetime,Open,High,Low,Close,Volume\n" + "".join(
    f"{d:%Y-%m-%d},{d:%Y-%m-%d} 15:00,{o},{h},{l},{c},{v}\n" for d, (o, h, l, c, v) in rows))

# A market-data library's saved download: field names, then a row of the
# ticker and a row naming the date column, above the bars.
write("three-row-header.csv", "Price,Adj Close,Close,High,Low,Open,Volume\nTicker,XMPL,XMPL,XMPL,XMPL,XMPL,XMPL\n"
      "Date,,,,,,\n" + "".join(f"{d:%Y-%m-%d},{float(c) * 0.98:.6f},{c},{h},{l},{o},{v}\n"
                               for d, (o, h, l, c, v) in rows))

# A data site's export that leaves the volume empty on some days; its plain
# twin writes 0 there.
EMPTY_VOLUME = {2, 7}
write("plain-volume-0.csv", "Date,Open,High,Low,Close,Volume\n" + "".join(
    f"{d:%Y-%m-%d},{o},{h},{l},{c},{0 if i in EMPTY_VOLUME else v}\n" for i, (d, (o, h, l, c, v)) in enumerate(rows)))
write("datasite-empty-volume.csv", '"Date","Price","Open","High","Low","Vol.","Change %"\n' + "".join(
    f'"{d:%m/%d/%Y}","{c}","{o}","{h}","{l}","{"" if i in EMPTY_VOLUME else suffixed(v)}","0.10%"\n'
    for i, (d, (o, h, l, c, v)) in enumerate(rows)))


def thousand_more(price):
    """1000 more, as text: "9.95" is "1009.95"."""
    return "1" + price.zfill(6)


def us_grouped(price):
    return price[0] + "," + price[1:]


def european(price):
    return us_grouped(price).translate(str.maketrans(",.", ".,"))


# Prices in the thousands, for the shapes that group them: their plain twin,
# ';'-separated US numbers (both marks in a price: the last is the decimal
# one), and a data site's export in a European locale: quoted prices with
# decimal commas and grouping dots, volumes "1.870.906" or "3,46M".
big = [(d, tuple(map(thousand_more, (o, h, l, c))), v) for d, (o, h, l, c, v) in rows]
write("plain-thousands.csv", "Date,Open,High,Low,Close,Volume\n" +
      "".join(f"{d:%Y-%m-%d},{o},{h},{l},{c},{v}\n" for d, (o, h, l, c), v in big))
write("us-semicolon.csv", "Date;Open;High;Low;Close;Volume\n" + "".join(
    f"{d:%Y-%m-%d};{us_grouped(o)};{us_grouped(h)};{us_grouped(l)};{us_grouped(c)};{v:,}\n"
    for d, (o, h, l, c), v in big))
write("datasite-european.csv", '"Date","Price","Open","High","Low","Vol.","Change %"\n' + "".join(
    f'"{d:%d.%m.%Y}","{european(c)}","{european(o)}","{european(h)}","{european(l)}",'
    f'"{comma_decimal(suffixed(v)) if suffixed(v)[-1].isalpha() else dotted(v)}","0,10%"\n'
    for d, (o, h, l, c), v in reversed(big)))

# Column names in the languages traders use, read without --columns: data
# sites' exports (quoted, day-first dates, decimal commas, a Price-like close
# beside no Close), and terminals' and brokers' (';' with decimal commas, or
# year-first dates).
SITE_NAMES = {
    "pt": ("Data", "Último", "Abertura", "Máxima", "Mínima", "Vol.", "Var%"),
    "es": ("Fecha", "Último", "Apertura", "Máximo", "Mínimo", "Vol.", "% var."),
    "fr": ("Date", "Dernier", "Ouv.", "Plus Haut", "Plus Bas", "Vol.", "Variation %"),
    "it": ("Data", "Ultimo", "Apertura", "Massimo", "Minimo", "Vol.", "Var. %"),
    "ru": ("Дата", "Цена", "Откр.", "Макс.", "Мин.", "Объём", "Изм. %"),
    "tr": ("Tarih", "Şimdi", "Açılış", "Yüksek", "Düşük", "Hac.", "Fark %"),
}
for language, names in SITE_NAMES.items():
    write(f"names-{language}.csv", ",".join(f'"{n}"' for n in names) + "\n" + "".join(
        f'"{d:%d.%m.%Y}","{comma_decimal(c)}","{comma_decimal(o)}","{comma_decimal(h)}","{comma_decimal(l)}",'
        f'"{comma_decimal(suffixed(v)) if suffixed(v)[-1].isalpha() else dotted(v)}","0,10%"\n'
        for d, (o, h, l, c, v) in rows))
for language, names in {"de": ("Datum", "Eröffnung", "Hoch", "Tief", "Schlusskurs", "Volumen"),
                        "pl": ("Data", "Otwarcie", "Najwyzszy", "Najnizszy", "Zamkniecie", "Wolumen")}.items():
    write(f"names-{language}.csv", ";".join(names) + "\n" + "".join(
        f"{d:%Y-%m-%d};{comma_decimal(o)};{comma_decimal(h)};{comma_decimal(l)};{comma_decimal(c)};{v}\n"
        for d, (o, h, l, c, v) in rows))
for language, names in {"ja": ("日付け", "終値", "始値", "高値", "安値", "出来高"),
                        "ko": ("날짜", "종가", "시가", "고가", "저가", "거래량")}.items():
    write(f"names-{language}.csv", ",".join(names) + "\n" + "".join(
        f"{d:%Y/%m/%d},{c},{o},{h},{l},{v}\n" for d, (o, h, l, c, v) in rows))

# A terminal's export with zones written "GMT-0500" and "UTC+8" after the
# time: the same instants in several zones.
gmt = []
for i, (d, (o, h, l, c, v)) in enumerate(rows):
    zone, shift = [("GMT-0500", -5), ("GMT+0300", 3), ("UTC+8", 8), ("GMT", 0)][i % 4]
    gmt.append(f"{d + timedelta(hours=shift):%d.%m.%Y %H:%M:%S}.000 {zone},{o},{h},{l},{c},{v}\n")
write("zones-gmt.csv", "Time,Open,High,Low,Close,Volume\n" + "".join(gmt))

# Compact times of day beside a date column: HHMM in a plain file, HHMMSS
# (midnight "000000" too) in a terminal's export.
write("date-hhmm.csv", "Date,Time,Open,High,Low,Close,Volume\n" + "".join(
    f"{d:%Y-%m-%d},{'0931' if i % 2 else '1600'},{o},{h},{l},{c},{v}\n" for i, (d, (o, h, l, c, v)) in enumerate(rows)))
write("date-hhmmss.txt", "<DATE>\t<TIME>\t<OPEN>\t<HIGH>\t<LOW>\t<CLOSE>\t<VOL>\n" + "".join(
    f"{d:%Y%m%d}\t{'000000' if i % 2 else '093000'}\t{o}\t{h}\t{l}\t{c}\t{v}\n"
    for i, (d, (o, h, l, c, v)) in enumerate(rows)))

# Rows written twice over, exactly: dropped.
write("repeated-rows.csv", "Date,Open,High,Low,Close,Volume\n" + "".join(
    f"{d:%Y-%m-%d},{o},{h},{l},{c},{v}\n" * (3 if i == 4 else 2 if i in (0, 9) else 1)
    for i, (d, (o, h, l, c, v)) in enumerate(rows)))

# A trading terminal's export whose real volume is 0 throughout: the tick
# volume counts instead.
write("terminal-vol-zero.csv", "<DATE>\t<TIME>\t<OPEN>\t<HIGH>\t<LOW>\t<CLOSE>\t<TICKVOL>\t<VOL>\t<SPREAD>\n" + "".join(
    f"{d:%Y.%m.%d}\t00:00:00\t{o}\t{h}\t{l}\t{c}\t{v}\t0\t2\n" for d, (o, h, l, c, v) in rows))

# Times of digits alone: YYYYMMDDHHMMSS when every one is a calendar time;
# else Unix times in the unit the largest needs: milliseconds from 12 digits
# to 13 as they cross 2001-09-09, and nanoseconds.
write("compact-datetimes.csv", "Time,Open,High,Low,Close,Volume\n" +
      "".join(f"{d:%Y%m%d}093000,{o},{h},{l},{c},{v}\n" for d, (o, h, l, c, v) in rows))
crossing = [datetime(2001, 9, 5, tzinfo=timezone.utc) + timedelta(days=i + (i // 5) * 2) for i in range(len(BARS))]
write("unix-ms-2001.csv", "Timestamp,Open,High,Low,Close,Volume\n" + "".join(
    f"{int(t.timestamp()) * 1000},{o},{h},{l},{c},{v}\n" for t, (o, h, l, c, v) in zip(crossing, BARS)))
write("unix-ns.csv", "Time,Open,High,Low,Close,Volume\n" + "".join(
    f"{int(d.replace(tzinfo=timezone.utc).timestamp()) * 10**9 + 123},{o},{h},{l},{c},{v}\n"
    for d, (o, h, l, c, v) in rows))

# Two-digit years: day-first dates in a ';' file, a broker's <DATE> as YYMMDD
# beside its <TIME>, and YY/MM/DD (read so only with --date-order ymd).
write("two-digit-years.csv", "Date;Open;High;Low;Close;Volume\n" +
      "".join(f"{d:%d/%m/%y};{o};{h};{l};{c};{v}\n" for d, (o, h, l, c, v) in rows))
write("yymmdd.csv", "<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>\n" +
      "".join(f"{d:%y%m%d},000000,{o},{h},{l},{c},{v}\n" for d, (o, h, l, c, v) in rows))
write("year-first-two-digit.csv", "Date,Open,High,Low,Close,Volume\n" +
      "".join(f"{d:%y/%m/%d},{o},{h},{l},{c},{v}\n" for d, (o, h, l, c, v) in rows))

# "Vol." beside "Volume": the column named exactly is the volume.
write("volume-and-vol.csv", "Date,Open,High,Low,Close,Vol.,Volume\n" +
      "".join(f'{d:%Y-%m-%d},{o},{h},{l},{c},"{suffixed(v * 3)}",{v}\n' for d, (o, h, l, c, v) in rows))

# A spreadsheet's cells pasted as text: each line one quoted field holding
# the cells, tab-separated; CRLF.
write("pasted-cells.csv", '"Date\tOpen\tHigh\tLow\tClose\tVolume"\n' + "".join(
    f'"{d:%Y-%m-%d}\t{o}\t{h}\t{l}\t{c}\t{v}"\n' for d, (o, h, l, c, v) in rows), newline="\r\n")

# Rows that cannot be read among the bars (read with --skip-bad-rows): a
# stray time of day, the header again, a truncated last line.
plain_rows = [f"{d:%Y-%m-%d},{o},{h},{l},{c},{v}\n" for d, (o, h, l, c, v) in rows]
write("bad-rows.csv", "Date,Open,High,Low,Close,Volume\n" + "".join(plain_rows[:3]) + "16:00\n" +
      "".join(plain_rows[3:7]) + "Date,Open,High,Low,Close,Volume\n" + "".join(plain_rows[7:]) + "2024-01-18,9.75,10")

# Bars fractions of a second apart, several in one second: in order.
write("fractions.csv", "Time,Open,High,Low,Close,Volume\n" + "".join(
    f"2024-01-02 09:30:0{i // 5}.{i % 5 * 2}00,{o},{h},{l},{c},{v}\n" for i, (o, h, l, c, v) in enumerate(BARS)))

# Several columns that could be the volume or the time, one chosen by a rule:
# units before a generic volume name before turnover (a German portal's
# shares and euros, a crypto site's volumefrom and volumeto, a Brazilian
# Qt Total and Vol Tot, a pair's base and quote currencies), a moving
# average never, the bar's open time before its close, high, low and update
# times.
def money(v, c):
    return f"{v * float(c):.2f}"


write("german-shares-and-euros.csv", "Datum;Eroeffnung;Hoch;Tief;Schluss;Stuecke;Volumen\n" + "".join(
    f"{d:%d.%m.%Y};{comma_decimal(o)};{comma_decimal(h)};{comma_decimal(l)};{comma_decimal(c)};{v};"
    f"{comma_decimal(money(v, c))}\n" for d, (o, h, l, c, v) in rows))
write("volumefrom-volumeto.csv", "time,high,low,open,volumefrom,volumeto,close,conversionType\n" + "".join(
    f"{int(d.replace(tzinfo=timezone.utc).timestamp())},{h},{l},{o},{v},{money(v, c)},{c},direct\n"
    for d, (o, h, l, c, v) in rows))
write("qt-total-vol-tot.csv", "Data;Abertura;Máxima;Mínima;Último;Qt Total;Vol Tot\n" + "".join(
    f"{d:%d/%m/%Y};{comma_decimal(o)};{comma_decimal(h)};{comma_decimal(l)};{comma_decimal(c)};{v};"
    f"{comma_decimal(money(v, c))}\n" for d, (o, h, l, c, v) in rows))
write("volume-ma.csv", "time,open,high,low,close,Volume,Volume MA\n" + "".join(
    f"{d:%Y-%m-%d},{o},{h},{l},{c},{v},{sum(b[4] for b in BARS[max(0, i - 2):i + 1]) / len(BARS[max(0, i - 2):i + 1]):.1f}\n"
    for i, (d, (o, h, l, c, v)) in enumerate(rows)))
write("bar-times.csv", "timeOpen;timeClose;timeHigh;timeLow;name;open;high;low;close;volume;marketCap;timestamp\n" + "".join(
    f'"{d:%Y-%m-%d}T00:00:00.000Z";"{d:%Y-%m-%d}T23:59:59.999Z";"{d:%Y-%m-%d}T15:00:00.000Z";'
    f'"{d:%Y-%m-%d}T02:00:00.000Z";"Example";{o};{h};{l};{c};{v};{money(v * 1000, c)};"2024-01-18T23:59:59.999Z"\n'
    for d, (o, h, l, c, v) in rows))
pair = "".join(f"{int(d.replace(tzinfo=timezone.utc).timestamp())},{d:%Y-%m-%d},{{symbol}}{o},{h},{l},{c},{v},{money(v, c)},7\n"
               for d, (o, h, l, c, v) in rows)
write("base-and-quote.csv", "unix,date,symbol,open,high,low,close,Volume BTC,Volume USDT,tradecount\n" +
      pair.replace("{symbol}", "BTC/USDT,"))
write("two-currencies.csv", "unix,date,open,high,low,close,Volume BTC,Volume USDT,tradecount\n" + pair.replace("{symbol}", ""))

# A futures platform's minute export (a free FX-history site's is alike): no
# header, ';', one time field "YYYYMMDD HHMMSS" (read by position).
write("futures-minutes.csv", "".join(
    f"{t:%Y%m%d %H%M%S};{o};{h};{l};{c};{v}\n" for t, (o, h, l, c, v) in zip(minutes, BARS)))

# A terminal's export without its header: the date, then the time of day.
write("headerless-date-time.csv", "".join(
    f"{d:%Y.%m.%d},00:00,{o},{h},{l},{c},{v}\n" for d, (o, h, l, c, v) in rows))

# A library's dump whose rows hold the date and then the time of day, under
# a header that names the date alone.
write("time-beyond-header.csv", "Date,Open,High,Low,Close,Adj Close,Volume\n" + "".join(
    f"{t:%Y-%m-%d},{t:%H:%M:%S},{o},{h},{l},{c},{float(c) * 0.98:.4f},{v}\n" for t, (o, h, l, c, v) in zip(minutes, BARS)))

# Prices with a currency sign: a data site's download ("Close/Last", a
# dollar before each price, newest first), and euros after the price behind
# a no-break space, in a ';' file with decimal commas.
write("datasite-dollars.csv", "Date,Close/Last,Volume,Open,High,Low\n" + "".join(
    f"{d:%m/%d/%Y},${c},{v},${o},${h},${l}\n" for d, (o, h, l, c, v) in reversed(rows)))
write("prices-euro.csv", "Datum;Eröffnung;Hoch;Tief;Schlusskurs;Volumen\n" + "".join(
    f"{d:%d.%m.%Y};" + ";".join(f"{comma_decimal(p)}\u00a0€" for p in (o, h, l, c)) + f";{dotted(v)}\n"
    for d, (o, h, l, c, v) in rows))

# Months by name, one bar a month so that every month's name is written: in
# English (a day first and a two-digit year; a month first with the comma
# inside quotes), German, French, Spanish, Portuguese and Italian, each as
# its data sites write it.
monthly = [datetime(2023, month, 28) for month in range(1, 13)]
MONTHS = {
    "en": ("Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"),
    "de": ("Jan.", "Feb.", "März", "Apr.", "Mai", "Juni", "Juli", "Aug.", "Sept.", "Okt.", "Nov.", "Dez."),
    "fr": ("janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.", "août", "sept.", "oct.", "nov.", "déc."),
    "es": ("ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sept", "oct", "nov", "dic"),
    "pt": ("jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"),
    "it": ("gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno", "luglio", "agosto", "settembre",
           "ottobre", "novembre", "dicembre"),
}


def month_rows(names, date, separator, decimal=lambda price: price):
    """The bars a month apart, each date as `date` writes it from the day and the month's name in `names`."""
    return "".join(separator.join([date(d, names[d.month - 1]), *map(decimal, (o, h, l, c)), str(v)]) + "\n"
                   for d, (o, h, l, c, v) in zip(monthly, BARS))


for language, names, header, separator, date, decimal in (
        ("en", MONTHS["en"], "Date,Open,High,Low,Close,Volume", ",", lambda d, m: f"{d:%d}-{m}-{d:%y}", str),
        ("en-us", MONTHS["en"], '"Date","Open","High","Low","Close","Volume"', ",", lambda d, m: f'"{m} {d.day}, {d.year}"',
         str),
        ("de", MONTHS["de"], "Datum;Eröffnung;Hoch;Tief;Schlusskurs;Volumen", ";", lambda d, m: f"{d:%d}. {m} {d.year}",
         comma_decimal),
        ("fr", MONTHS["fr"], "Date;Ouv.;Plus Haut;Plus Bas;Dernier;Vol.", ";", lambda d, m: f"{d:%d} {m} {d.year}",
         comma_decimal),
        ("es", MONTHS["es"], "Fecha,Apertura,Máximo,Mínimo,Último,Vol.", ",", lambda d, m: f"{d:%d}-{m}-{d.year}", str),
        ("pt", MONTHS["pt"], "Data;Abertura;Máxima;Mínima;Último;Vol.", ";", lambda d, m: f"{d:%d}/{m}/{d.year}",
         comma_decimal),
        ("it", MONTHS["it"], "Data;Apertura;Massimo;Minimo;Ultimo;Vol.", ";", lambda d, m: f"{d:%d} {m} {d.year}",
         comma_decimal)):
    write(f"months-{language}.csv", header + "\n" + month_rows(names, date, separator, decimal))

# The same month-first dates left unquoted, as some tools write them: each
# date's comma splits it into two fields, one more than the header names.
write("months-en-unquoted.csv", "Date,Open,High,Low,Close,Volume\n" +
      month_rows(MONTHS["en"], lambda d, m: f"{m} {d.day}, {d.year}", ",", str))

# Bars put together from a Windows, a Unix and an old Mac export: CR LF, LF
# and a CR alone mixed.
ends = ["\r\n", "\n", "\r"]
with open("mixed-line-ends.csv", "w", encoding="utf-8", newline="") as out:
    out.write("Date,Open,High,Low,Close,Volume\r\n" + "".join(
        line.rstrip("\n") + ends[i % 3] for i, line in enumerate(plain_rows)))
