# Running time of the sorting algorithms measured by sortbench.
# Run "zarquel speed.gp" to fill in the data, then "gnuplot speed.gp".
set terminal pngcairo size 800,500
set logscale xy
set xrange [700:23000]
set format y '%g'
set xlabel 'n'
set ylabel 'time [s]'
set key top left

# IMPORT-DATA runs results.txt
# SQL DROP TABLE IF EXISTS summary
# SQL CREATE TEMPORARY TABLE summary AS SELECT algo, n, AVG(time) AS time FROM runs GROUP BY algo, n
# MACRO SELECT COUNT(*) AS runs, COUNT(DISTINCT algo) AS algos, MAX(n) AS largest FROM runs
runs = 100
algos = 4
largest = 16000

set title sprintf('%d algorithms, %d runs up to n = %d: means and 95%% intervals', algos, runs, largest)
set output 'speed.png'
## MULTIPLOT(algo) SELECT algo, algo AS legend, n AS x, AVG(time) AS y, ci95(time) AS yerror
##   FROM runs GROUP BY algo, n ORDER BY algo, n
plot \
    'speed-data.txt' index 0 title "heap" with yerrorlines, \
    'speed-data.txt' index 1 title "insertion" with yerrorlines, \
    'speed-data.txt' index 2 title "merge" with yerrorlines, \
    'speed-data.txt' index 3 title "quick" with yerrorlines

set title 'quicksort, time per element'
set output 'per-element.png'
unset logscale y
set ylabel 'time / n [s]'
# PLOT SELECT n, time / n FROM summary WHERE algo = 'quick' ORDER BY n
plot \
    'speed-data.txt' index 4 with linespoints
