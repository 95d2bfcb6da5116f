namespace qfmkdisc {}
