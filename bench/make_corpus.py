#!/usr/bin/python3
"""Makes a payroll-style text file for measuring the converter.

usage: make_corpus.py ROWS OUT.txt [--encoding gbk|utf8] [--seed N]

The same ROWS, encoding and seed always give the same bytes (Python's own
random.Random, nothing else). Comma-delimited, no header row, CR LF line
ends; a field is quoted only when it holds a comma or a quote, which is then
doubled. The columns are those office staff upload:

  1  row number       1..ROWS
  2  code             six digits, most with leading zeros ("000123", "600519")
  3  name             a Chinese name of two to four characters
  4  amount           exactly two decimals, about one in seven negative
  5  date             YYYY-MM-DD, a real day
  6  ID number        18 characters: region, birth date, sequence and the
                      ISO 7064 MOD 11-2 check character (about 1 in 11 is X)
  7  note             a short text, Chinese or ASCII, some with "," or '"'
  8  remark           empty, except on every 500th row: a remark of 150 to
                      300 Chinese characters, too long for a dBASE character
                      field, so the column becomes a memo

Only characters of GB2312 appear, so the GBK and UTF-8 files hold the same
text.
"""
import argparse
import random
import sys

FAMILY = ("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董"
          "袁潘蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦方白邹孟熊"
          "秦邱江尹薛段雷侯龙史陶黎贺顾毛郝龚邵万钱严武戴莫孔向汤")
DOUBLE_FAMILY = ("欧阳", "司马", "上官", "诸葛", "东方", "皇甫", "慕容", "令狐")
GIVEN = ("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚桂华建国志红玉萍鹏辉飞"
         "鑫波宇浩凯晨琳雪梅婷倩颖慧佳欣怡轩涵博文晓峰东海燕亮斌林俊彬")

# County-level region codes (GB/T 2260), a sample.
REGIONS = ("110101", "110105", "110108", "120103", "130102", "210102", "310101",
           "310104", "310115", "320106", "320505", "330106", "340104", "350203",
           "370102", "370212", "410105", "420106", "430104", "440104", "440305",
           "450103", "500103", "510107", "530102", "610113", "620102", "650102")
# Stock-code style prefixes: most codes start with zeros.
CODE_HEADS = ("000", "000", "000", "001", "002", "002", "003", "300", "301",
              "600", "601", "603", "688")

NOTES = ("已付款", "待审核", "已发货", "退款中", "正常", "OK", "N/A", "补录",
         "系统导入", "月结", "现金", "转账", "已核对", "分期", "VIP客户",
         "第二批", "手工调整", "需复核", "ref B-2048", "已开票", "代扣代缴")
NOTES_WITH_COMMA = ("北京,海淀区", "退货,已处理", "x,y,z", "广州市,天河区,珠江新城",
                    "3,600件", "客户,供应商")
NOTES_WITH_QUOTE = ('客户说"明天到"', 'A "促销" 品', '型号"K2"', '"加急"',
                    '见"附件二",共5页')

PHRASES = ("根据", "合同", "约定", "本月", "工资", "款项", "已经", "全部", "发放",
           "双方", "确认", "无误", "如有", "疑问", "请于", "十五", "日内", "联系",
           "人事", "部门", "逾期", "视为", "认可", "相关", "凭证", "存档", "备查",
           "经办", "人员", "签字", "盖章", "生效", "特此", "说明", "财务", "审核",
           "复核", "通过", "地址", "变更", "需要", "重新", "登记", "银行", "账户")

ID_WEIGHTS = (7, 9, 10, 5, 8, 4, 3, 9, 10, 5, 8, 4, 3, 9, 10, 5, 8)
ID_CHECK = "10X98765432"
DAYS = (31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31)


def real_day(rng, first_year, last_year):
    year = rng.randint(first_year, last_year)
    month = rng.randint(1, 12)
    leap = year % 4 == 0 and (year % 100 != 0 or year % 400 == 0)
    days = 29 if month == 2 and leap else DAYS[month - 1]
    return year, month, rng.randint(1, days)


def code(rng):
    return rng.choice(CODE_HEADS) + "%03d" % rng.randrange(1000)


def name(rng):
    r = rng.random()
    family = rng.choice(DOUBLE_FAMILY) if r < 0.04 else rng.choice(FAMILY)
    given = rng.choice(GIVEN)
    if r >= 0.4:
        given += rng.choice(GIVEN)
    return family + given


def amount(rng):
    cents = rng.randrange(10000000)
    if rng.random() < 0.03:
        cents = rng.randrange(100) * 10000  # round sums: "3500.00"
    sign = "-" if cents and rng.random() < 0.14 else ""
    return "%s%d.%02d" % (sign, cents // 100, cents % 100)


def date(rng):
    return "%04d-%02d-%02d" % real_day(rng, 1990, 2025)


def id_number(rng):
    body = "%s%04d%02d%02d%03d" % ((rng.choice(REGIONS),) + real_day(rng, 1950, 2006) + (rng.randint(1, 999),))
    total = sum(int(digit) * weight for digit, weight in zip(body, ID_WEIGHTS))
    return body + ID_CHECK[total % 11]


def note(rng):
    r = rng.random()
    if r < 0.05:
        return rng.choice(NOTES_WITH_COMMA)
    if r < 0.07:
        return rng.choice(NOTES_WITH_QUOTE)
    return rng.choice(NOTES)


def remark(rng):
    length = rng.randint(150, 300)
    text = ""
    while len(text) < length:
        text += rng.choice(PHRASES)
    return text[:length]


def field(text):
    if "," in text or '"' in text:
        return '"' + text.replace('"', '""') + '"'
    return text


def lines(rows, seed):
    rng = random.Random(seed)
    for row in range(1, rows + 1):
        yield ",".join((str(row), code(rng), name(rng), amount(rng), date(rng), id_number(rng),
                        field(note(rng)), remark(rng) if row % 500 == 0 else ""))


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("rows", type=int)
    parser.add_argument("out")
    parser.add_argument("--encoding", choices=("gbk", "utf8"), default="gbk")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args(argv)
    if args.rows < 0:
        parser.error("ROWS must not be negative")
    encoding = "gbk" if args.encoding == "gbk" else "utf-8"
    with open(args.out, "w", encoding=encoding, newline="") as out:
        batch = []
        for line in lines(args.rows, args.seed):
            batch.append(line)
            if len(batch) == 10000:
                out.write("\r\n".join(batch) + "\r\n")
                batch = []
        if batch:
            out.write("\r\n".join(batch) + "\r\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
